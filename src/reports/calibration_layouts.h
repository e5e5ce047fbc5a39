// The wire layouts of the pen, touch, calibration and sensing-chip
// reports, shared by their codecs and by the tests that check them.
#pragma once

#include "reports/report_layout.h"

namespace morvane::layouts {

extern const report::Layout pen_parameters;    // report 50
extern const report::Layout touch_parameters;  // report 60
extern const report::Layout calibrate_state;   // report 130
extern const report::Layout calibration_data;  // report 131
extern const report::Layout asic_reset;        // report 42
extern const report::Layout register_get;      // report 43
extern const report::Layout register_set;      // report 44

// Command codes of report 130's byte 1 when it is written.
inline constexpr uint8_t kCalibrateStart = 0;
inline constexpr uint8_t kCalibrateCancel = 253;

}  // namespace morvane::layouts
