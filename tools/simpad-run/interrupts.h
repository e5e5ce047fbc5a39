// The signals that ask simpad-run to stop (SIGTERM, SIGINT, SIGHUP), taken
// as events instead of ending the process at once, so that the program
// can be stopped first and the testbed removed. A signal already ignored
// when simpad-run started (by nohup, or a shell for a job in the
// background) stays ignored.
#pragma once

#include <signal.h>

#include <optional>

namespace morvane::simpad {

class Interrupts {
  public:
    // Blocks the signals and opens a descriptor to read them from. Call it
    // before any thread is started: threads take the blocked signals over.
    Interrupts();
    ~Interrupts();
    Interrupts(const Interrupts &) = delete;
    Interrupts &operator=(const Interrupts &) = delete;

    struct Signal {
        int number = 0;
        // Sent by the terminal to its whole foreground process group (Ctrl-C
        // is one), which the program belongs to as well: it has it already.
        bool to_group = false;
    };

    // Readable when a signal waits; -1 when none could be opened (then a
    // signal waits in pending() alone).
    int fd() const { return fd_; }
    // Whether one of the signals waits, not yet taken.
    bool pending() const;
    // The next signal waiting, without waiting for one.
    std::optional<Signal> take();
    // The signal mask simpad-run started with: the program starts with it.
    const sigset_t &mask_at_start() const { return mask_at_start_; }

  private:
    sigset_t watched_;
    sigset_t mask_at_start_;
    int fd_ = -1;
};

}  // namespace morvane::simpad
