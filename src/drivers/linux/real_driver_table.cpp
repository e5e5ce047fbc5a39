// The operation table of the local HID driver "REAL" and its small members.
#include "base/log.h"
#include "device/driver_extension.h"
#include "drivers/linux/real_driver.h"

extern "C" {

const char *morvane_real_get_driver_name(void) {
    return "REAL";
}

void morvane_real_shutdown(void) {}

constinit MORVANE_API morvane_device_driver morvane_real_driver =
    morvane::platform::local_driver_table();

}  // extern "C"

namespace morvane::platform {

morvane_device_driver *local_driver() {
    static constexpr DriverExtension extension{.wake_blocked_read = real::wake_blocked_read};
    set_driver_extension(&morvane_real_driver, &extension);
    return &morvane_real_driver;
}

}  // namespace morvane::platform
