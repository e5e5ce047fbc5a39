// The control pipe of simpad-run: commands that change the simulated pads
// while the program runs, one per line (control_line.h says which). A line
// that is no command is reported on the standard error, naming the line; a
// line longer than BoundedLines::kLongestLine is named by its number, cut
// and skipped.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bounded_lines.h"
#include "hidraw/rig/hidraw_testbed.h"

namespace morvane::simpad {

class ControlPipe {
  public:
    // Opens `path` (a FIFO) for reading without blocking; `pads` are the
    // nodes in pad order. Another kind of file, and a FIFO that is not the
    // user's own or that others may write (own_input.h), is not kept open:
    // error() says why (for a missing FIFO, how to make it).
    ControlPipe(const std::string &path, hidraw::HidrawTestbed &testbed,
                std::vector<hidraw::SimNode *> pads);
    ~ControlPipe();
    ControlPipe(const ControlPipe &) = delete;
    ControlPipe &operator=(const ControlPipe &) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Why the pipe is not open, such as "cannot open PATH: REASON".
    const std::string &error() const { return error_; }
    // Readable when commands have arrived (-1 when the pipe is not open).
    int fd() const { return fd_; }
    // Carries out the commands of the lines read so far, each only while
    // `go_on` says so: one that it stops waits for the next call, and the
    // commands after it too. When none waits, reads what has arrived first,
    // at most kReadLimit bytes. A writer that never stops cannot hold the
    // caller: each call reads once at most.
    void poll(const std::function<bool()> &go_on);
    // Whether lines read earlier wait to be carried out.
    bool holds_lines() const { return !waiting_.empty(); }

    // The most one poll() reads: what a pipe holds by default.
    static constexpr size_t kReadLimit = 64 * 1024;

  private:
    // A line read and not yet carried out.
    struct Waiting {
        size_t number = 0;
        std::string text;
        bool cut = false;
    };

    void run(const Waiting &line);

    int fd_ = -1;
    std::string error_;
    std::vector<char> buffer_;
    BoundedLines lines_;
    std::deque<Waiting> waiting_;  // the lines of one read at most
    hidraw::HidrawTestbed &testbed_;
    std::vector<hidraw::SimNode *> pads_;
};

}  // namespace morvane::simpad
