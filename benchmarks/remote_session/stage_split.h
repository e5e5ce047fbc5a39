// Where the time of a run goes: the rig's stamps of each report
// (hidraw/rig/stage_stamps.h, written while MORVANE_STAGE_STAMPS names a
// folder) beside the push and arrival times of the run.
#pragma once

#include <string>

#include "paced_run.h"

namespace morvane::bench {

struct StageSplit {
    int reports = 0;  // reports with every stamp
    // Medians in microseconds.
    double pipe_us = 0;         // pushed -> the pad has it (control pipe, simpad-run)
    double node_us = 0;         // the pad -> written into the node
    double read_us = 0;         // written -> a read of the node returned it
    double application_us = 0;  // that read -> the application's input callback
    double total_us = 0;
};

// Removes the stamp files an earlier run left in `folder`: their tags would
// be taken for this run's.
void clear_stamps(const std::string &folder);

// The split of `run` from the stamp files in `folder`.
StageSplit split_of(const PacedRun &run, const std::string &folder);

}  // namespace morvane::bench
