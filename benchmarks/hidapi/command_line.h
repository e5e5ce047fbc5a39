// The command line of hidapi_side_by_side: what to measure and how much.
#pragma once

#include <optional>
#include <string>

#include "rate_search.h"

namespace morvane::bench {

struct Settings {
    int rounds = 5;      // each side measured in turn, this many times
    int reports = 1000;  // per latency run
    int searches = 5;    // the whole rate search, this many times (--runs)
    double try_seconds = 0.5;
    RateSearchRules search;
    int open_repeats = 15;
    int warm_up = 50;
};

struct Options {
    Settings settings;
    std::string only;  // profiling aid: measure the sides whose name starts so
    std::string save;  // a copy of the figures
};

// Fills `options`; nothing when the program goes on to measure, else its
// exit status (after the help, or a mistake).
std::optional<int> parse_command_line(int argc, char **argv, Options &options);

// The mistake of an --only value that names no side (said, with the usage,
// on standard error); the exit status.
int only_mistake(const std::string &value);

}  // namespace morvane::bench
