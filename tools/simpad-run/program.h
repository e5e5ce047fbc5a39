// The program simpad-run runs: its start, its end, and the signals passed
// on to it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>

namespace morvane::simpad {

class Program {
  public:
    // How long a program that was passed a signal has to end before it is
    // killed.
    static constexpr std::chrono::seconds kGrace{5};

    // Starts `argv` (found on the PATH) with the signal mask `mask`; when it
    // cannot, says why on the standard error and started() is false.
    Program(char **argv, const sigset_t &mask);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool started() const { return child_ > 0; }
    // Readable once the program has ended; -1 where the system gives no
    // such descriptor.
    int fd() const { return fd_; }
    // Whether the program has ended, without waiting.
    bool ended();
    // Passes `signal` on to the program while it runs; the first one starts
    // the time it has to end.
    void pass_on(int signal);
    // Whether a signal was passed on.
    bool interrupted() const { return passed_ != 0; }
    // How long the program has left to end after a signal, in milliseconds;
    // -1 when no signal was passed on.
    int grace_left_ms() const;
    // Kills the program and waits for its end once its time is over.
    void kill_when_grace_is_over();
    // simpad-run's exit status for the ended program: the program's (128 +
    // its signal when a signal ended it), or 128 + the signal passed on when
    // the program had to be killed.
    int exit_status() const;

  private:
    void wait_for_end();

    pid_t child_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    int status_ = 0;
    int passed_ = 0;  // the first signal passed on
    bool killed_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace morvane::simpad
