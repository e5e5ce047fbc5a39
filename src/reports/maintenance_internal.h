// What the maintenance writers share: the serial-number write key and the
// run-mode restore after a failed write.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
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

// Sets the run mode after a failed write. The write's failure text stays
// the last-error text whatever the run-mode write gives, so the caller
// learns why the write failed, not why the restore did.
inline void restore_run_mode_after_failure(morvane_device *device, morvane_device_run_mode mode) {
    std::array<char, 1024> failure{};
    std::snprintf(failure.data(), failure.size(), "%s", morvane_get_last_error_internal());
    morvane_set_run_mode(device, mode);
    morvane_report_error_internal("%s", failure.data());
}

}  // namespace morvane::maintenance
