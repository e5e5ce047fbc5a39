// Many pads, one read: every pad of the session pushes reports at the same
// rate, the client opens them all but reads only the first. Shows whether
// the other pads' backlog in the server slows the pad that is read.
#pragma once

#include <cstdint>

namespace morvane::bench {

// Runs the session with `pads` simulated pads, pushes `rate` reports a
// second into each for `seconds`, reads the first pad only (bulk reads, one
// thread) and prints what reached it. The exit status (0 when every report
// of the first pad arrived).
int run_many_pads(uint32_t pads, uint32_t rate, uint32_t seconds);

}  // namespace morvane::bench
