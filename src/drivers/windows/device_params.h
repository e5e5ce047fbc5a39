// The Windows members of a record's platform part. The Windows build keeps
// them in the record itself; the Linux build of this logic (its tests)
// keeps them beside the record, whose platform part is the Linux one.
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::windows {

#if defined(_WIN32)
using DeviceParams = morvane_device_os_params;
inline DeviceParams &params(morvane_device *device) {
    return device->parameters;
}
inline void forget_params(morvane_device *) {}
#else
struct DeviceParams {
    void *handle = nullptr;
    void *interruptEvent = nullptr;
    void *readEvent = nullptr;
    void *readUntilDoneThread = nullptr;
    uint32_t readUntilDoneThreadId = 0;
};
DeviceParams &params(morvane_device *device);
void forget_params(morvane_device *device);
#endif

}  // namespace morvane::windows
