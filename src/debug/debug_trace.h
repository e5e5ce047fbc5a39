// Test hook of the packet trace.
#pragma once

#include <ctime>

namespace morvane::debug {

// Test-only: the real-time clock of the trace records; nullptr restores the
// real one.
using TraceClock = void (*)(timespec *now);
void set_trace_clock_for_testing(TraceClock clock);

}  // namespace morvane::debug
