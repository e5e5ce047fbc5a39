// simpad-run: runs a program against simulated signature pads.
//
//   simpad-run [--pads N] [--playback FILE] [--save-display FILE.png] [--control FIFO]
//              -- PROGRAM [ARGS...]
//
// Builds a umockdev testbed with N simulated pads presented as hidraw nodes
// (/dev/hidraw0 ...), then runs PROGRAM as a child under the umockdev
// preload, so the library's real Linux driver (or any other program that
// uses hidraw) finds and drives the pads exactly as it would drive real
// ones. The pads differ by their serial numbers (MVS-SIM-000042, then
// -000043 ...). With --playback, the recorded input reports of FILE are
// played into the first pad once the program has opened it. With
// --save-display, what the first pad shows (with the pad's own regions and
// ink) is saved as a PNG picture when the program has ended. With
// --control, commands read from the FIFO inject input into a chosen pad,
// unplug it or plug it back in while the program runs (control.h). The
// exit status is the program's, made non-zero when the picture cannot be
// saved; 2 for a mistake in the options (a picture path that cannot be
// written or is not a regular file is one, found before PROGRAM starts).
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/shown_text.h"
#include "../common/writable_path.h"
#include "control.h"
#include "hidraw/rig/hidraw_testbed.h"
#include "hidraw/rig/preload.h"
#include "playback.h"
#include "sim/sim_identity.h"
#include "sim/sim_pad.h"
#include "sim/sim_signer_view.h"

extern char **environ;

namespace {

struct Options {
    int pads = 1;
    std::string playback;
    std::string save_display;
    std::string control;
    char **program = nullptr;
};

constexpr const char *kUsage =
    "usage: simpad-run [--pads N] [--playback FILE] [--save-display FILE.png] "
    "[--control FIFO] -- PROGRAM [ARGS...]\n";

void help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Runs PROGRAM against simulated signature pads presented as hidraw nodes\n"
        "(/dev/hidraw0 ...), so the library's own Linux driver finds and drives them.\n"
        "No root rights are needed. The exit status is PROGRAM's, or 2 for a mistake\n"
        "in the options or a file named in them.\n"
        "\n"
        "  --pads N             number of simulated pads, 1 to 16 (default 1)\n"
        "  --playback FILE      play the input reports of FILE into the first pad once\n"
        "                       PROGRAM has opened it\n"
        "  --save-display FILE.png\n"
        "                       when PROGRAM has ended, save what the first pad shows:\n"
        "                       what PROGRAM sent, the pad's regions and the ink of the\n"
        "                       pen; a name not ending in .png, a path that cannot be\n"
        "                       written and a file there that is not a regular file are\n"
        "                       refused before PROGRAM starts, a picture that cannot be\n"
        "                       saved makes the exit status non-zero\n"
        "  --control FIFO       read commands from FIFO while PROGRAM runs, one a line\n"
        "                       (pads are numbered from 0):\n"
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
        "'#' and blank lines are ignored.\n"
        "The reports and their lengths in bytes: 1 pen coordinate (6), 2 pen\n"
        "coordinate with the region under the pen (7), 3 converter values (11),\n"
        "12 card swipe (231), 254 debug coordinate (22). For example\n"
        "  02 01 e8 03 58 02 01   # report 2, pen down, x 1000, y 600, region 1\n"
        "The simulated pad has 20 digitizer points per display pixel.\n",
        stdout);
}

// A mistake in the options: says what it is and how to get help.
bool mistake(const std::string &what) {
    std::fprintf(stderr, "simpad-run: %s\nTry 'simpad-run --help'.\n", what.c_str());
    return false;
}

bool parse_pads(const char *text, int &pads) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 16)
        return mistake("--pads needs a number from 1 to 16, not '" + morvane::tools::shown(text) +
                       "'");
    pads = static_cast<int>(value);
    return true;
}

enum class Parsed { Run, Help, Mistake };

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
            options.program = argv + i + 1;
            return Parsed::Run;
        }
        const bool takes_value = word == "--pads" || word == "--playback" ||
                                 word == "--save-display" || word == "--control";
        if (!takes_value) {
            const std::string shown = morvane::tools::shown(word);
            mistake(word.starts_with("-")
                        ? "unknown option '" + shown + "'"
                        : "'" + shown + "' comes before --; put PROGRAM after --");
            return Parsed::Mistake;
        }
        if (i + 1 >= argc) {
            mistake(word + " needs a value");
            return Parsed::Mistake;
        }
        const char *value = argv[++i];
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
            options.save_display = value;
            if (!options.save_display.ends_with(".png")) {
                mistake("--save-display saves a PNG picture: its file name ends in .png, not '" +
                        morvane::tools::shown(options.save_display) + "'");
                return Parsed::Mistake;
            }
        }
    }
    mistake("no PROGRAM given (put it after --)");
    return Parsed::Mistake;
}

// Why the playback into the first pad never started: `program` did not
// open that pad (and perhaps opened others).
std::string playback_not_started(const morvane::hidraw::HidrawTestbed &testbed,
                                 const char *program) {
    const auto &nodes = testbed.nodes();
    if (nodes.size() == 1)
        return std::string(program) + " never opened the pad";
    std::string opened;
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i]->ioctls().hid_requests() > 0)
            opened += (opened.empty() ? "" : ", ") + nodes[i]->path();
    const std::string first = "the first pad (" + nodes.front()->path() + "), which it plays into";
    if (opened.empty())
        return std::string(program) + " never opened " + first;
    return std::string(program) + " opened " + opened + ", not " + first;
}

pid_t start(char **program) {
    pid_t child = 0;
    const int error = posix_spawnp(&child, program[0], nullptr, nullptr, program, environ);
    if (error != 0) {
        std::fprintf(stderr, "simpad-run: cannot start %s: %s\n", program[0], std::strerror(error));
        return -1;
    }
    return child;
}

// Whether the picture can be saved at `path`; the reason printed when not.
// Only a regular file is written over: opening a FIFO would wait for a
// reader with the signals that could end the wait blocked by the testbed,
// and a device is no picture file.
bool picture_path_usable(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::fprintf(stderr,
                     "simpad-run: %s is not a regular file; --save-display saves the picture "
                     "into one\n",
                     path.c_str());
        return false;
    }
    std::string reason;
    if (morvane::tools::writable(path, reason))
        return true;
    std::fprintf(stderr, "simpad-run: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

int exit_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

// Waits until the program may have ended (`program` is a pidfd of it, or
// -1) or, while the playback has not started, 2 ms, carrying out control
// commands as soon as they arrive. An idle wait costs no wake-ups.
void wait_a_moment(morvane::simpad::ControlPipe *control, int program, bool played) {
    constexpr int kLookMs = 2;
    const int limit_ms = played && program >= 0 ? -1 : kLookMs;
    pollfd ended{program, POLLIN, 0};
    if (control != nullptr)
        control->wait(limit_ms, program);
    else if (program >= 0)
        poll(&ended, 1, limit_ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
}

}  // namespace

int main(int argc, char **argv) {
    morvane::hidraw::ensure_preloaded(argv);
    Options options;
    switch (parse(argc, argv, options)) {
        case Parsed::Help:
            help();
            return 0;
        case Parsed::Mistake:
            return 2;
        case Parsed::Run:
            break;
    }
    std::vector<morvane::simpad::Report> recording;
    if (!options.playback.empty()) {
        std::string error;
        auto loaded = morvane::simpad::load_playback(options.playback, error);
        if (!loaded) {
            std::fprintf(stderr, "simpad-run: %s\n", error.c_str());
            return 2;
        }
        recording = std::move(*loaded);
    }
    if (!options.save_display.empty() && !picture_path_usable(options.save_display))
        return 2;

    morvane::hidraw::HidrawTestbed testbed;
    for (int i = 0; i < options.pads; ++i) {
        morvane::sim::Profile profile = morvane::sim::Profile::default_pad();
        profile.path = "sim:" + std::to_string(i);
        auto pad = std::make_shared<morvane::sim::SimPad>(profile);
        // Pads of one model differ by their serial number.
        if (i > 0)
            morvane::sim::set_serial_text(*pad, "MVS-SIM-" + std::to_string(1000042 + i).substr(1));
        testbed.attach(pad);
    }
    morvane::hidraw::SimNode &first = *testbed.nodes().front();
    std::unique_ptr<morvane::simpad::ControlPipe> control;
    if (!options.control.empty()) {
        std::vector<morvane::hidraw::SimNode *> pads;
        for (auto &node : testbed.nodes()) pads.push_back(node.get());
        control = std::make_unique<morvane::simpad::ControlPipe>(options.control, testbed, pads);
        if (!control->is_open()) {
            std::fprintf(stderr, "simpad-run: %s\n", control->error().c_str());
            return 2;
        }
    }

    // Commands already waiting apply before the program starts (as many as
    // one read takes: what a pipe holds by default).
    if (control)
        control->poll();
    const pid_t child = start(options.program);
    if (child < 0)
        return 127;
    // Forward an interrupt to the program; the testbed is cleaned up when it ends.
    signal(SIGINT, SIG_IGN);

    const int program = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool played = recording.empty();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // The program has opened the pad once a HID request reached it (this
        // library reads the report descriptor, others may ask for a feature
        // report first); the reports wait in the node until it reads them.
        if (!played && first.ioctls().hid_requests() > 0) {
            for (auto &report : recording) first.pad().push_input(report);
            played = true;
        }
        wait_a_moment(control.get(), program, played);
    }
    if (program >= 0)
        close(program);
    int result = exit_status(status);
    if (!played)
        std::fprintf(stderr, "simpad-run: the playback of %s did not start: %s\n",
                     options.playback.c_str(),
                     playback_not_started(testbed, options.program[0]).c_str());
    errno = 0;
    if (!options.save_display.empty() &&
        !morvane::sim::save_signer_view_png(first.pad(), options.save_display, 4)) {
        const int error = errno;
        std::fprintf(stderr, "simpad-run: cannot write %s: %s\n", options.save_display.c_str(),
                     error != 0 ? std::strerror(error) : "the picture could not be made");
        if (result == 0)
            result = 1;
    }
    return result;
}
