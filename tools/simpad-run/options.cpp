// simpad-run's command line; see options.h.
#include "options.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "common/shown_text.h"

namespace morvane::simpad {

namespace {

constexpr const char *kUsage =
    "usage: simpad-run [--pads N] [--playback FILE] [--save-display FILE.png] "
    "[--control FIFO] -- PROGRAM [ARGS...]\n";

}  // namespace

void help() {
    std::fputs(kUsage, stdout);
    // This text repeats limits that the code enforces: 1 to 16 pads (parse_pads) and the .png
    // ending (parse). Keep them in step when either one changes.
    std::fputs(
        "\n"
        "Runs PROGRAM against simulated signature pads presented as hidraw nodes\n"
        "(/dev/hidraw0 ...), so the library's own Linux driver finds and drives them.\n"
        "No root rights are needed. The testbed goes into a folder made in TMPDIR (/tmp\n"
        "where it is unset). simpad-run ends as PROGRAM ended: with its exit status, or\n"
        "by the signal that killed it; 127 when PROGRAM is not found, 126 when it\n"
        "cannot be run; 2 for a mistake in the options, a file named in them, a TMPDIR\n"
        "that takes no folder or has no room for the testbed, or a limit of open files\n"
        "or processes too low for it.\n"
        "PROGRAM runs as a job of its own, with the signal actions and mask simpad-run\n"
        "started with: at a terminal it is the foreground job (Ctrl-C and Ctrl-Z reach\n"
        "it, not simpad-run, which stops and goes on with it). SIGTERM, SIGINT, SIGHUP\n"
        "or SIGQUIT sent to simpad-run (or to its process group) is passed on once to\n"
        "PROGRAM's group, which is killed when PROGRAM has not ended 5 seconds later;\n"
        "a signal ignored when simpad-run started stays ignored. When PROGRAM has ended,\n"
        "every process it started is ended too, then the testbed is removed.\n"
        "\n"
        "  --pads N             number of simulated pads, 1 to 16 (default 1)\n"
        "  --playback FILE      play the input reports of FILE into the first pad once\n"
        "                       PROGRAM has opened it; FILE is a regular file of yours\n"
        "                       that no one else may write, anything else is refused\n"
        "                       before PROGRAM starts\n"
        "  --save-display FILE.png\n"
        "                       when PROGRAM has ended (unless a stopping signal\n"
        "                       reached simpad-run), save what the first pad shows: what\n"
        "                       PROGRAM sent, the pad's regions and the ink of the pen;\n"
        "                       a name not ending in .png, a path that cannot be written\n"
        "                       and a file there that is not a regular file are refused\n"
        "                       before PROGRAM starts, a picture that cannot be saved\n"
        "                       makes the exit status non-zero and leaves a file that\n"
        "                       was there whole; a picture skipped for a stopping signal\n"
        "                       is said and makes the status non-zero too; a saved\n"
        "                       picture is a new file put in the old one's\n"
        "                       place, so other hard links to the old\n"
        "                       file keep the old picture;\n"
        "                       a path into /dev or /sys (the simulated pads' while\n"
        "                       PROGRAM runs) is refused before PROGRAM starts too\n"
        "  --control FIFO       read commands from FIFO while PROGRAM runs, one a line\n"
        "                       (pads are numbered from 0); FIFO is yours and no one\n"
        "                       else may write it (made with mkfifo -m 600 in a folder\n"
        "                       of your own, not in /tmp), else it is refused:\n"
        "                         input N HEX       plays one input report into pad N,\n"
        "                                           written as in a playback file\n"
        "                         unplug N          pulls pad N out\n"
        "                         replug N          plugs pad N back in on the same node\n"
        "                         initialising N R  pad N reports that it is starting up\n"
        "                                           for its next R status reads\n"
        "                       a line that is no command is named on the standard error,\n"
        "                       one longer than 65536 bytes by its number, and skipped\n"
        "  --help               show this text\n"
        "\n"
        "Playback file: one raw input report per line, as hexadecimal bytes separated\n"
        "by blanks (or pairs of digits without blanks), the report id first; text after\n"
        "'#' and blank lines are ignored; a line longer than 65536 bytes is a mistake.\n"
        "The reports and their lengths in bytes: 1 pen coordinate (6), 2 pen\n"
        "coordinate with the region under the pen (7), 3 converter values (11),\n"
        "12 card swipe (231), 254 debug coordinate (22). For example\n"
        "  02 01 e8 03 58 02 01   # report 2, pen down, x 1000, y 600, region 1\n"
        "The simulated pad has 20 digitizer points per display pixel.\n",
        stdout);
}

namespace {

// A mistake in the options: says what it is and how to get help.
bool mistake(const std::string &what) {
    // Returns false so that a bool function can end with `return mistake(...)`. parse ignores the
    // value and returns Parsed::Mistake itself.
    std::fprintf(stderr, "simpad-run: %s\nTry 'simpad-run --help'.\n", what.c_str());
    return false;
}

// strtol in base 10 accepts leading blanks and a sign: " 3", "+3" and "08" all give their number.
// A trailing character ("3 ", "3x"), empty text, an overflow (errno set) or a value outside 1 to
// 16 is refused.
bool parse_pads(const char *text, int &pads) {
    char *end = nullptr;
    // strtol sets errno only on failure, so it is cleared first to tell an overflow from a stale
    // value.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 16)
        return mistake("--pads needs a number from 1 to 16, not '" + morvane::tools::shown(text) +
                       "'");
    // The value is already known to be 1 to 16, so the narrowing cast loses nothing.
    pads = static_cast<int>(value);
    return true;
}

}  // namespace

// Words are read left to right until the first "--", so a repeated option keeps its last value.
// Help wins only if it comes before any mistake: "--pads 0 --help" is a mistake. In "--playback
// --help", "--help" is taken as the file name.
Parsed parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h")
            return Parsed::Help;
        if (word == "--") {
            if (i + 1 >= argc) {
                mistake("no PROGRAM after --");
                return Parsed::Mistake;
            }
            // program points into argv itself, so it lives as long as argv does. It ends at argv's
            // terminating null, and every word after "--" is kept as given, even "--help".
            options.program = argv + i + 1;
            return Parsed::Run;
        }
        const bool takes_value = word == "--pads" || word == "--playback" ||
                                 word == "--save-display" || word == "--control";
        // A word without a leading dash, given before "--", is most likely PROGRAM placed too
        // early, so the message suggests where it belongs.
        if (!takes_value) {
            const std::string shown = morvane::tools::shown(word);
            mistake(word.starts_with("-")
                        ? "unknown option '" + shown + "'"
                        : "'" + shown + "' comes before --; put PROGRAM after --");
            return Parsed::Mistake;
        }
        // An option given as the last word has no value to take.
        if (i + 1 >= argc) {
            mistake(word + " needs a value");
            return Parsed::Mistake;
        }
        const char *value = argv[++i];
        // An empty value is refused here only for the two file options. For --pads, an empty value
        // fails in parse_pads (end == text); for --save-display, it fails the .png check.
        if (*value == '\0' && (word == "--playback" || word == "--control")) {
            mistake(word + " needs a file name, not ''");
            return Parsed::Mistake;
        }
        if (word == "--pads") {
            if (!parse_pads(value, options.pads))
                return Parsed::Mistake;
        } else if (word == "--playback") {
            options.playback = value;
        } else if (word == "--control") {
            options.control = value;
        } else {
            // The value is stored before it is checked, so after a Mistake the options hold the
            // refused name. The check is case-sensitive: "a.PNG" is refused, while ".png" alone
            // passes.
            options.save_display = value;
            if (!options.save_display.ends_with(".png")) {
                mistake("--save-display saves a PNG picture: its file name ends in .png, not '" +
                        morvane::tools::shown(options.save_display) + "'");
                return Parsed::Mistake;
            }
        }
    }
    // Reached when no "--" was found, including on an empty command line.
    mistake("no PROGRAM given (put it after --)");
    return Parsed::Mistake;
}

}  // namespace morvane::simpad
