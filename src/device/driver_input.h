// How every driver hands a raw input report to the library: through its
// table's input_report slot, which registration fills with
// morvane_get_driver_input_report. The slot reaches the library instance
// that registered the table, also from code linked beside it (the
// simulated pad, driver modules); a table never registered delivers
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane {

inline void hand_input_to_library(morvane_device *device, uint8_t *buffer, size_t length) {
    if (device->driver != nullptr && device->driver->input_report != nullptr)
        device->driver->input_report(device, buffer, length);
}

}  // namespace morvane
