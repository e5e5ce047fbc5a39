// The processes a process started, and those they started in turn, found
// through /proc whatever process group or session they moved to; and the
// other members of a process group.
#pragma once

#include <sys/types.h>

#include <vector>

namespace morvane::tools {

// The processes, not yet ended, whose chain of parents leads to
// `ancestor`, in ascending order.
std::vector<pid_t> live_descendants(pid_t ancestor);

// A pidfd of `pid`, answered only when, once it is open, the chain of
// parents of `pid` still leads to `ancestor`: a signal sent through it
// reaches that descendant and never a process that took its pid later.
// -1 when `pid` has ended or is no descendant; -2 where the kernel has no
// pidfds (then only kill() can reach it).
int open_descendant(pid_t ancestor, pid_t pid);

// Sends `signal` through `pidfd`; false when the process has ended.
bool signal_through(int pidfd, int signal);

// Whether `pid` is the only process, not yet ended, in its process group
// (its threads aside).
bool alone_in_process_group(pid_t pid);

}  // namespace morvane::tools
