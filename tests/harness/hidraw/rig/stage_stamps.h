// Time stamps of pen reports on their way through the rig, for the remote
// session benchmark's split of its latency into stages: with
// MORVANE_STAGE_STAMPS=FOLDER in the environment, each stamp of a pen
// report (report 1, six bytes; its x and y carry a tag) appends the line
// "STAGE TAG NANOSECONDS" (CLOCK_MONOTONIC) to FOLDER/stamps-PID. Without
// it a stamp costs a test of a flag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::hidraw {

enum class Stage {
    PadQueued = 1,    // the pad has the report (simpad-run read the control line)
    NodeWritten = 2,  // the rig starts the write into the node that succeeds
    NodeRead = 3,     // a reader's read of the node returned it
};

// Stamps `report` at `stage` now.
void stamp(Stage stage, const uint8_t *report, size_t length);

// The time for stamp_at: now while stamps are taken, else 0 (no clock read).
int64_t stamp_clock();

// Stamps `report` at `stage` with a time taken earlier by stamp_clock().
void stamp_at(Stage stage, int64_t when, const uint8_t *report, size_t length);

}  // namespace morvane::hidraw
