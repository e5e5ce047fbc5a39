// One read poll through the device's driver.
#include "base/log.h"
#include "device/device_use.h"
#include "morvane/morvane-driver.h"

extern "C" {

morvane_error_code morvane_device_read(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr || device->driver == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_device_read was null.");
        return MORVANE_CODE_ERROR;
    }
    // The driver still looks at the record after its delivery, so a record
    // freed by an input callback is freed when the read returns.
    morvane::device_use::Scope use(device);
    return device->driver->device_read(device);
}

}  // extern "C"
