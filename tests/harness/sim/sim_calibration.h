// The simulated pad's calibration: a small state machine driven by report
// 130 (start with 0, cancel with 253) and by the test, which "touches" the
// points the pad shows. While it runs, report 130 reads calibration mode 1
// and the current point, and status byte 2 has is_calibrating set.
#pragma once

#include <cstdint>

#include "sim/sim_pad.h"

namespace morvane::sim {

// Whether the pad is calibrating (its status report says so).
bool calibrating(const SimPad &pad);

// The pen touches the point the pad shows: the pad moves to the next one
// (center, upper left, lower left, lower right, upper right); after the
// last one the calibration ends and report 131 says the pad is calibrated.
// Does nothing while the pad is not calibrating.
void touch_calibration_point(SimPad &pad);

}  // namespace morvane::sim
