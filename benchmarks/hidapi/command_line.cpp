// The command line of hidapi_side_by_side; see command_line.h.
#include "command_line.h"

#include <cstdint>
#include <cstdio>

#include "common/shown_text.h"
#include "count_option.h"
#include "save_file.h"

namespace morvane::bench {

namespace {

// This is the upper limit parse_count allows for --runs, and the help text prints it.
constexpr uint32_t kMostRuns = 50;
// Every option mistake returns this exit status, which is the 2 that the help text names.
constexpr int kMistake = 2;

constexpr const char *kUsage =
    "usage: simpad-run -- hidapi_side_by_side [--short] [--runs N] [--only library|hidapi|bare]\n"
    "                                         [--save FILE]\n";

void help() {
    // A default-built Settings gives the printed values (tries, seconds per try, default
    // searches), so the help text follows any change to the defaults.
    const Settings full;
    std::printf(
        "%s\n"
        "Measures the input path of this library beside hidapi's on one simulated pad\n"
        "(run it under simpad-run): latency at 1000 reports a second and flat out, the\n"
        "highest paced rate without loss (a rate holds when %d tries of %.1f s at it all\n"
        "lose nothing), and the time to list and to open the pad.\n"
        "\n"
        "  --short             a few hundred reports per latency run, one rate search\n"
        "                      with 2 tries a rate\n"
        "  --runs N            the whole rate search N times, 1 to %u (default %d, 1 with\n"
        "                      --short): each side's figure with its spread over them\n"
        "  --only SIDE         measure only the sides whose name starts with SIDE:\n"
        "                      library, hidapi or bare (default: all, with the ratios)\n"
        "  --save FILE         also write the figures to FILE, a new file put in its\n"
        "                      place (other hard links to an old FILE keep the old\n"
        "                      content)\n"
        "  --help              show this text\n"
        "\n"
        "The exit status is 0 when the runs are done, 1 when they cannot run or the\n"
        "figures cannot be saved, 2 for a mistake in the options.\n",
        kUsage, full.search.tries, full.try_seconds, kMostRuns, full.searches);
}

// The short mode: both sides working and their ratios in a few tens of
// seconds, under the same rules of the rate search.
void make_short(Settings &settings) {
    // These fields overwrite whatever is there. The searches value of 1 can be replaced afterwards
    // by an explicit --runs.
    settings.rounds = 1;
    settings.reports = 300;
    settings.searches = 1;
    settings.search.tries = 2;
    settings.search.halvings = 2;
    settings.open_repeats = 3;
    settings.warm_up = 20;
}

// A mistake in the options: says what it is, then the usage, on standard
// error; the exit status.
int option_mistake(const std::string &what) {
    std::fprintf(stderr, "hidapi_side_by_side: %s\n%s", what.c_str(), kUsage);
    return kMistake;
}

}  // namespace

int only_mistake(const std::string &value) {
    return option_mistake(
        "--only needs the start of a side's name (library, hidapi or bare), "
        "not '" +
        tools::shown(value) + "'");
}

// The words are read left to right. --help returns 0 even after other options, and an unknown word
// or a missing value returns 2 at once. --runs, --only and --save each take the next word as their
// value, so that word is never read as an option.
std::optional<int> parse_command_line(int argc, char **argv, Options &options) {
    bool short_mode = false;
    // 0 cannot come from parse_count, which accepts only 1 to kMostRuns, so it marks "not given".
    uint32_t runs = 0;  // 0: the mode's own
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            help();
            return 0;
        }
        if (word == "--short") {
            short_mode = true;
            continue;
        }
        if (word != "--runs" && word != "--only" && word != "--save")
            return option_mistake("unknown option '" + tools::shown(word) + "'");
        // For example, "--save" as the last word gives "--save needs a value" rather than reading
        // past argv.
        if (i + 1 >= argc)
            return option_mistake(word + " needs a value");
        const std::string value = argv[++i];
        if (word == "--runs") {
            if (!parse_count(value, kMostRuns, runs))
                return option_mistake("--runs needs a whole number from 1 to " +
                                      std::to_string(kMostRuns) + ", not '" + tools::shown(value) +
                                      "'");
        } else if (word == "--only") {
            // Only an empty value is refused here; any non-empty prefix is kept as it stands.
            if (value.empty())
                return only_mistake(value);
            options.only = value;
        } else {
            // When --only or --save is given twice, the later value wins.
            options.save = value;
        }
    }
    // The save target is checked before any measuring, so a path that cannot be written fails with
    // status 2 instead of after a long run.
    if (!options.save.empty()) {
        const std::string refusal = save_refusal(options.save);
        if (!refusal.empty())
            return option_mistake("--save cannot write '" + tools::shown(options.save) +
                                  "': " + refusal);
    }
    // The short mode is applied after the loop, and --runs after it. So "--runs 2 --short" still
    // yields 2 searches, as the test expects.
    if (short_mode)
        make_short(options.settings);
    if (runs != 0)
        options.settings.searches = static_cast<int>(runs);
    return std::nullopt;
}

}  // namespace morvane::bench
