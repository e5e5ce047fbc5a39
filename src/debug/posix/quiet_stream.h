// The stream the log and the trace are written through on POSIX systems.
#pragma once

#include <cstdio>
#include <string>

namespace morvane::debug {

// A stream writing to the descriptor `fd`, which it owns and closes. Every
// write waits until all its bytes are taken. A write that fails raises no
// SIGPIPE in the program, whatever its disposition and in whichever thread
// (a signal the program had pending stays pending, and none is added); the
// standard error then says once that the `what` (such as "debug log") at
// `path` ends and why, and the stream drops all it is given after that.
// Null, with `fd` closed, when there is no memory.
FILE *open_quiet_stream(int fd, const char *what, const std::string &path);

}  // namespace morvane::debug
