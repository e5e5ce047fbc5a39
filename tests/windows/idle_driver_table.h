// A driver table whose operations do nothing and succeed, for the tests of
// driver modules (and the test modules themselves).
#pragma once

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane::windows::testing {

namespace idle {
inline morvane_error_code init() {
    return MORVANE_CODE_SUCCESS;
}
inline morvane_error_code destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}
inline morvane_error_code device(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}
inline morvane_error_code list(morvane_device_driver *, morvane_device **) {
    return MORVANE_CODE_ERROR;
}
inline morvane_error_code report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_SUCCESS;
}
inline uint8_t not_running() {
    return 0;
}
inline void no_wait() {}
inline void no_shutdown() {}
}  // namespace idle

// Every operation set, the name given.
inline morvane_device_driver idle_driver_table(const char *(*name)()) {
    using namespace idle;
    return {init,    destroy, device,  device,      list,    device, report,
            report,  report,  name,    not_running, no_wait, 0,      no_shutdown,
            nullptr, device,  nullptr, nullptr,     nullptr};
}

}  // namespace morvane::windows::testing
