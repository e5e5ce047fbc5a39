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

// The folder of one run's stamp files: a folder of its own made inside the
// one named, so that no file already there is read as a stamp file or
// removed. It goes, with the stamp files in it, when this object does, or
// when the run is interrupted (interruption.h).
class RunStamps {
  public:
    RunStamps() = default;
    RunStamps(const RunStamps &) = delete;
    RunStamps &operator=(const RunStamps &) = delete;
    ~RunStamps();

    // Makes the run's folder inside `folder`; false with the reason in
    // `error` when it cannot.
    bool make(const std::string &folder, std::string &error);
    // The run's folder; empty before make().
    const std::string &folder() const { return folder_; }

  private:
    std::string folder_;
    int made_ = -1;  // its undo for an interruption
};

// The split of `run` from the stamp files in `folder`.
StageSplit split_of(const PacedRun &run, const std::string &folder);

}  // namespace morvane::bench
