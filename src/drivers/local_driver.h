// The local HID driver "REAL": the same entry points and the same table on
// every platform. Each platform's driver defines the functions and makes
// its table with local_driver_table().
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

extern "C" {

extern MORVANE_API morvane_device_driver morvane_real_driver;

morvane_error_code morvane_real_driver_init(void);
morvane_error_code morvane_real_driver_destroy(morvane_device_driver *driver);
morvane_error_code morvane_real_list_devices(morvane_device_driver *driver,
                                             morvane_device **devices);
morvane_error_code morvane_real_open_device(morvane_device *device);
morvane_error_code morvane_real_close_device(morvane_device *device);
morvane_error_code morvane_real_device_read(morvane_device *device);
morvane_error_code morvane_real_hid_set_output_report(morvane_device *device, uint8_t *buffer,
                                                      size_t length);
morvane_error_code morvane_real_hid_set_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length);
morvane_error_code morvane_real_hid_get_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length);
const char *morvane_real_get_driver_name(void);
uint8_t morvane_real_thread_running(void);
void morvane_real_thread_wait(void);
void morvane_real_shutdown(void);
morvane_error_code morvane_real_free_device(morvane_device *device);

}  // extern "C"

namespace morvane::platform {

// The local driver of this build (the driver "REAL" of this system) with
// its extension registered, which morvane_init adds before any other.
morvane_device_driver *local_driver();

constexpr morvane_device_driver local_driver_table() {
    return {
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
}

}  // namespace morvane::platform
