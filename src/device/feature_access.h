// The raw report wrappers through which every codec reaches a device's
// driver. Byte 0 of the buffer is the report id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-device.h"

extern "C" {
morvane_error_code morvane_hid_set_output_report(morvane_device *device, uint8_t *buffer,
                                                 size_t length);
morvane_error_code morvane_hid_set_feature_report(morvane_device *device, uint8_t *buffer,
                                                  size_t length);
morvane_error_code morvane_hid_get_feature_report(morvane_device *device, uint8_t *buffer,
                                                  size_t length);
}
