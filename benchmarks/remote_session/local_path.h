// The local input path beside the remote one: the same reports pushed
// through simpad-run's control pipe into a pad that a program of its own
// (this benchmark started again as the local reader) opens with this
// library's Linux driver.
#pragma once

#include <cstdint>
#include <string>

#include "paced_run.h"

namespace morvane::bench {

struct ProcessCpu {
    int64_t client_ns = -1;  // the process that has the pad open
    int64_t rig_ns = -1;     // simpad-run
};

// Runs simpad-run with `self --local-reader ...` under it and pushes `run`
// at `rate`; fills in the arrivals. False when the reader did not start or
// did not answer. An interruption (interruption.h) ends simpad-run and
// removes the folder of its control pipe.
bool run_local(const std::string &self, uint32_t rate, PacedRun &run, ProcessCpu &cpu);

// The local reader (under simpad-run): opens the first pad, writes "R" to
// its standard output, receives until an end marker of the run `base`,
// `count` arrives, then writes its CPU time and the arrival times (8 bytes
// each) and ends. When the benchmark is gone first (nothing reads its
// standard output any more), it ends with status 1. The exit status.
int local_reader_main(uint32_t base, uint32_t count);

}  // namespace morvane::bench
