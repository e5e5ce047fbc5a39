// The control pipe of simpad-run: commands that change the simulated pads
// while the program runs, one per line:
//
//   input N HEX     queues the input report HEX (hex digits, report id
//                   first) in pad N (0 is the first pad)
//   unplug N        pulls pad N out
//   replug N        plugs pad N back in on the same node path
//   initialising N R  pad N reports that it is starting up for its next R
//                   status reads
#pragma once

#include <string>
#include <vector>

#include "hidraw/rig/hidraw_testbed.h"

namespace morvane::simpad {

class ControlPipe {
  public:
    // Opens `path` (a FIFO) for reading without blocking; `pads` are the
    // nodes in pad order.
    ControlPipe(const std::string &path, hidraw::HidrawTestbed &testbed,
                std::vector<hidraw::SimNode *> pads);
    ~ControlPipe();
    ControlPipe(const ControlPipe &) = delete;
    ControlPipe &operator=(const ControlPipe &) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Carries out every complete command that has arrived.
    void poll();

  private:
    void run(const std::string &line);

    int fd_ = -1;
    std::string pending_;
    hidraw::HidrawTestbed &testbed_;
    std::vector<hidraw::SimNode *> pads_;
};

}  // namespace morvane::simpad
