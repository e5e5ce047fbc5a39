// The control pipe of simpad-run: commands that change the simulated pads
// while the program runs, one per line (control_line.h says which). A line
// that is no command is reported on the standard error, naming the line.
#pragma once

#include <string>
#include <vector>

#include "hidraw/rig/hidraw_testbed.h"

namespace morvane::simpad {

class ControlPipe {
  public:
    // Opens `path` (a FIFO) for reading without blocking; `pads` are the
    // nodes in pad order. Another kind of file is not opened: error() says
    // why (for a missing FIFO, how to make it).
    ControlPipe(const std::string &path, hidraw::HidrawTestbed &testbed,
                std::vector<hidraw::SimNode *> pads);
    ~ControlPipe();
    ControlPipe(const ControlPipe &) = delete;
    ControlPipe &operator=(const ControlPipe &) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Why the pipe is not open, such as "cannot open PATH: REASON".
    const std::string &error() const { return error_; }
    // Carries out every complete command that has arrived.
    void poll();
    // Waits at most `limit_ms` (-1: no limit) for commands or for `other`
    // (a descriptor, or -1) to become readable, then carries out the
    // commands that have arrived.
    void wait(int limit_ms, int other = -1);

  private:
    void run(const std::string &line);

    int fd_ = -1;
    std::string error_;
    std::string pending_;
    hidraw::HidrawTestbed &testbed_;
    std::vector<hidraw::SimNode *> pads_;
};

}  // namespace morvane::simpad
