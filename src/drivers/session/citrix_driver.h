// The "CITRIXVC" driver: pads of the user's machine reached over the
// Citrix virtual channel "MRVN_VC" from inside a Citrix session.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-serial.h"

extern "C" {

extern morvane_device_driver morvane_citrix_driver;

morvane_error_code morvane_citrix_driver_init(void);
morvane_error_code morvane_citrix_driver_destroy(morvane_device_driver *driver);
const char *morvane_citrix_get_driver_name(void);
uint8_t morvane_citrix_thread_running(void);
void morvane_citrix_thread_wait(void);
void morvane_citrix_shutdown(void);

morvane_error_code morvane_citrix_write_channel(const uint8_t *bytes, uint32_t length);
morvane_error_code morvane_citrix_read_channel(uint8_t *buffer, uint32_t capacity, uint32_t *count);
void morvane_check_citrix_thread(void);

}  // extern "C"

namespace morvane::windows::citrix {

// The running dispatch, or null (tests).
morvane_serial_dispatch *running_dispatch();

}  // namespace morvane::windows::citrix
