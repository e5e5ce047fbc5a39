// A piece of work run in a process of its own, watched over by the tool's
// first process so that whatever the work made can be removed however it
// ends: by itself, by a crash, or by an interrupt (SIGINT) or a termination
// (SIGTERM) of the tool, which ends everything the work started first.
#pragma once

#include <signal.h>

#include <functional>

namespace morvane::standin_sign {

// How a supervised run ended.
struct RunEnd {
    int status = 1;       // the work's exit status, when it exited
    int interrupted = 0;  // SIGINT or SIGTERM that stopped the run, else 0
    int killed_by = 0;    // a signal the work ended with on its own, else 0
    int error = 0;        // errno when the work could not be started, else 0
};

// From its construction to its end, SIGINT and SIGTERM wait for run(): the
// things made meanwhile can be removed before they take effect. Its end lets
// a signal still pending (a stopping signal not ignored) end the tool with
// its usual status, 128 and its number.
class Supervision {
  public:
    Supervision();
    ~Supervision();
    Supervision(const Supervision &) = delete;
    Supervision &operator=(const Supervision &) = delete;

    // Runs `work` in a child process of its own process group, with the
    // signal handling the tool started with, and waits until it and all it
    // started have ended. A SIGINT or SIGTERM the tool takes (one it was not
    // started ignoring) goes to the whole group; whatever of the group is
    // left when the work ends is killed. The answer of `work` is its exit
    // status; its standard streams are the tool's.
    RunEnd run(const std::function<int()> &work);

    // Makes `signal`, which stopped the run, end the tool once the
    // supervision ends.
    static void end_with(int signal);

  private:
    sigset_t held_{};
    sigset_t old_mask_{};
};

}  // namespace morvane::standin_sign
