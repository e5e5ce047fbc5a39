// Test hook of the packet trace.
#pragma once

#include <ctime>

namespace morvane::debug {

// Test-only: the real-time clock of the trace records; nullptr restores the
// real one.
using TraceClock = void (*)(timespec *now);
void set_trace_clock_for_testing(TraceClock clock);

// Test-only: forgets the dispatch the trace wraps (a process wraps one, for
// its life), so that a test can wrap one of its own.
void forget_wrapped_dispatch_for_testing();

}  // namespace morvane::debug
