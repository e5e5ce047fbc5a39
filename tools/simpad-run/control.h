// The control pipe of simpad-run: commands that change the simulated pads
// while the program runs, one per line (control_line.h says which). A line
// that is no command is reported on the standard error, naming the line; a
// line longer than BoundedLines::kLongestLine is named by its number, cut
// and skipped.
#pragma once

#include <string>
#include <vector>

#include "bounded_lines.h"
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
    // Reads what has arrived, at most kReadLimit bytes, and carries out
    // the complete commands in it. A writer that never stops cannot hold
    // the caller: each call ends after one read.
    void poll();
    // Waits at most `limit_ms` (-1: no limit) for commands or for `other`
    // (a descriptor, or -1) to become readable, then does what poll() does.
    void wait(int limit_ms, int other = -1);

    // The most one poll() reads: what a pipe holds by default.
    static constexpr size_t kReadLimit = 64 * 1024;

  private:
    void run(const BoundedLines::Line &line);

    int fd_ = -1;
    std::string error_;
    std::vector<char> buffer_;
    BoundedLines lines_;
    hidraw::HidrawTestbed &testbed_;
    std::vector<hidraw::SimNode *> pads_;
};

}  // namespace morvane::simpad
