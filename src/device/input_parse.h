// Parsing of raw input reports and the synthesis of button events from
// extended coordinates that land on button regions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/morvane-input.h"

namespace morvane::input {

// What button synthesis may look at: the region table of an open record,
// read once when the delivery began. An empty view (no table, or the record
// is not open) turns every report 2 into a plain extended coordinate.
struct RegionView {
    morvane_device_region_info *regions = nullptr;
    uint8_t region_count = 0;
    bool open = false;
};

// The record's button state (`button_down`, `last_button`).
struct ButtonState {
    uint8_t &down;
    uint8_t &last;
};

// Minimum length of a raw report by id; 0 for an id the pad never sends.
size_t expected_length(uint8_t report_id);

// Fills `report` from a raw report 2 of at least 7 bytes: a button event
// (250 to 253) or a plain extended coordinate, moving `state` on.
void synthesise_button(const RegionView &view, ButtonState state, const uint8_t *bytes,
                       morvane_input_report &report);

// morvane_parse_input_report over the region view of a reader the caller
// already holds: the same checks, last-error texts and log lines. The
// result is the caller's to free with morvane_free_input_report.
morvane_input_report *parse_report(morvane_device *device, const RegionView &view,
                                   const uint8_t *buffer, size_t length);

}  // namespace morvane::input
