// A USB HID report descriptor for a simulated pad, built from the pad's
// own report-length table, as the pad's firmware would declare it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::hidraw {

// Input reports a pad sends: coordinate, extended coordinate, converter
// values, card swipe and debug coordinate, with their lengths.
struct InputReport {
    uint8_t id;
    uint16_t length;
};
inline constexpr InputReport kPadInputReports[] = {{1, 6}, {2, 7}, {3, 11}, {12, 231}, {254, 22}};

// One application collection of the vendor page: an Input item per input
// report, a Feature item per feature report id the pad declares (1 to 254).
std::vector<uint8_t> report_descriptor_of(const sim::SimPad &pad);

// Appends a Report ID item and a Feature item of `length` bytes (id
// included) to an existing descriptor's collection, for tests that declare
// ids the pad does not know (255, say).
std::vector<uint8_t> with_feature(std::vector<uint8_t> descriptor, uint8_t id, uint16_t length);

}  // namespace morvane::hidraw
