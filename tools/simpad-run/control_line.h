// One line of simpad-run's control pipe, read into a command:
//
//   input N HEX       queues the input report HEX in pad N (0 is the first
//                     pad); HEX as in a playback file ("02 01 e8 03 58 02
//                     01") or without blanks ("0201e803580201")
//   unplug N          pulls pad N out
//   replug N          plugs pad N back in on the same node path
//   initialising N R  pad N reports that it is starting up for its next R
//                     status reads
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "playback.h"

namespace morvane::simpad {

struct ControlCommand {
    enum class Kind { Input, Unplug, Replug, Initialising };
    Kind kind = Kind::Input;
    size_t pad = 0;
    Report report;  // input
    int reads = 0;  // initialising
};

// The command of `line` for a run with `pads` pads, or nothing with `error`
// saying what is wrong with the line (without quoting it).
std::optional<ControlCommand> parse_control_line(const std::string &line, size_t pads,
                                                 std::string &error);

}  // namespace morvane::simpad
