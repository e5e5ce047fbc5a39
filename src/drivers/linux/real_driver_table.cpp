// The operation table of the local HID driver "REAL" and its small members.
#include "base/log.h"
#include "device/driver_extension.h"
#include "drivers/linux/real_driver.h"

extern "C" {

const char *morvane_real_get_driver_name(void) {
    return "REAL";
}

void morvane_real_shutdown(void) {}

MORVANE_API morvane_device_driver morvane_real_driver = {
    .driver_init = morvane_real_driver_init,
    .driver_destroy = morvane_real_driver_destroy,
    .open_device = morvane_real_open_device,
    .close_device = morvane_real_close_device,
    .list_devices = morvane_real_list_devices,
    .device_read = morvane_real_device_read,
    .set_output_report = morvane_real_hid_set_output_report,
    .set_feature_report = morvane_real_hid_set_feature_report,
    .get_feature_report = morvane_real_hid_get_feature_report,
    .get_name = morvane_real_get_driver_name,
    .thread_running = morvane_real_thread_running,
    .wait_thread = morvane_real_thread_wait,
    .initialized = 0,
    .shutdown = morvane_real_shutdown,
    .get_hotplug_callbacks = nullptr,
    .free_device = morvane_real_free_device,
    .report_error = nullptr,
    .debug = nullptr,
    .input_report = nullptr,
};

}  // extern "C"

namespace morvane::platform {

morvane_device_driver *local_driver() {
    static constexpr DriverExtension extension{.wake_blocked_read = real::wake_blocked_read};
    set_driver_extension(&morvane_real_driver, &extension);
    return &morvane_real_driver;
}

}  // namespace morvane::platform
