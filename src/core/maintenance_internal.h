// What the maintenance writers share: the serial-number write key and the
// return to pen mode after a failed write.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "morvane/morvane-device.h"
#include "morvane/morvane-status.h"

namespace morvane::maintenance {

// Bytes 33 and 34 of every serial-number write. They are build settings
// (MORVANE_SERIAL_WRITE_KEY_0 and _1): the pad's firmware takes a write
// only with the key it was built with.
struct SerialWriteKey {
    uint8_t first;
    uint8_t second;
};
SerialWriteKey serial_write_key();

// Puts the pad back in pen mode after a failed write, so a failure never
// leaves it without pen input. The caller's failure text stays the
// last-error text whatever the run-mode write gives.
inline void return_to_pen_mode_after_failure(morvane_device *device) {
    std::array<char, 1024> failure{};
    std::snprintf(failure.data(), failure.size(), "%s", morvane_get_last_error_internal());
    morvane_set_run_mode(device, MORVANE_RUNMODE_PEN);
    morvane_report_error_internal("%s", failure.data());
}

}  // namespace morvane::maintenance
