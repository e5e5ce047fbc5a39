// The processes a process started, and those they started in turn, found
// through /proc whatever process group or session they moved to.
#pragma once

#include <sys/types.h>

#include <vector>

namespace morvane::tools {

// The processes, not yet ended, whose chain of parents leads to
// `ancestor`.
std::vector<pid_t> live_descendants(pid_t ancestor);

}  // namespace morvane::tools
