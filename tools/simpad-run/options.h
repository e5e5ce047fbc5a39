// simpad-run's command line: its options, their check and its help.
#pragma once

#include <string>

namespace morvane::simpad {

struct Options {
    int pads = 1;
    std::string playback;
    std::string save_display;
    std::string control;
    char **program = nullptr;  // PROGRAM and its arguments, as given
};

enum class Parsed { Run, Help, Mistake };

// Reads the command line into `options`; a mistake is named on the
// standard error, with how to get help.
Parsed parse(int argc, char **argv, Options &options);

// Prints the help on the standard output.
void help();

}  // namespace morvane::simpad
