// The "MSRDP" driver: pads of the user's machine reached over the remote
// desktop's virtual channel "MRVNEVC", started and stopped by the session
// changes a hidden window receives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-serial.h"

extern "C" {

extern morvane_device_driver morvane_rdp_driver;

morvane_error_code morvane_rdp_driver_init(void);
morvane_error_code morvane_rdp_driver_destroy(morvane_device_driver *driver);
const char *morvane_rdp_get_driver_name(void);
uint8_t morvane_rdp_thread_running(void);
void morvane_rdp_thread_wait(void);

morvane_error_code morvane_rdp_write_channel(const uint8_t *bytes, uint32_t length);
morvane_error_code morvane_rdp_read_channel(uint8_t *buffer, uint32_t capacity, uint32_t *count);

void morvane_rdp_notification_thread(void);
void morvane_rdp_shutdown_watcher_thread(void);
intptr_t morvane_rdp_notification_window_callback(void *window, uint32_t message, uintptr_t wparam,
                                                  intptr_t lparam);

}  // extern "C"

namespace morvane::windows::rdp {

// Lower-cases a text in place.
void rdp_string_to_lower(char *text);

// Whether a module of this base name (lower case) is loaded in the process.
bool rdp_module_loaded(const char *name);

// The running dispatch, or null (tests).
morvane_serial_dispatch *running_dispatch();

// Test-only: the channel and notification functions are chosen again at
// the next start (a process chooses them once, from the modules of its
// system, and keeps them).
void forget_functions_for_testing();

}  // namespace morvane::windows::rdp
