// The arrivals of one paced run through an application's input callback:
// the callback records each tagged report, and the pusher waits for an end
// marker to arrive. One run is watched at a time.
#pragma once

#include <cstdint>

#include <morvane/morvane-ordavis.h>

#include "paced_run.h"

namespace morvane::bench {

// Makes `run` the one whose reports the callback records (nullptr: none).
void watch_arrivals(PacedRun *run);

// The input callback to register on the pad that is read.
void record_arrival(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                    uint8_t *raw, uint32_t length);

// Waits up to `wait_ns` for an end marker of `run`; true once one arrived.
bool wait_for_end_marker(const PacedRun &run, int64_t wait_ns);

}  // namespace morvane::bench
