// simpad-run: runs a program against simulated signature pads.
//
//   simpad-run [--pads N] [--playback FILE] [--save-display FILE.png] -- PROGRAM [ARGS...]
//
// Builds a umockdev testbed with N simulated pads presented as hidraw nodes
// (/dev/hidraw0 ...), then runs PROGRAM as a child under the umockdev
// preload, so the library's real Linux driver finds and drives the pads
// exactly as it would drive real ones. With --playback, the recorded input
// reports of FILE are played into the first pad once the program has opened
// it. With --save-display, what the first pad shows is saved as a PNG
// picture when the program has ended. The exit status is the program's.
#include <signal.h>
#include <spawn.h>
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

#include "hidraw/rig/hidraw_testbed.h"
#include "hidraw/rig/preload.h"
#include "playback.h"
#include "sim/sim_display.h"
#include "sim/sim_pad.h"

extern char **environ;

namespace {

struct Options {
    int pads = 1;
    std::string playback;
    std::string save_display;
    char **program = nullptr;
};

void usage() {
    std::fprintf(stderr,
                 "usage: simpad-run [--pads N] [--playback FILE] [--save-display FILE.png] "
                 "-- PROGRAM [ARGS...]\n"
                 "Runs PROGRAM against N simulated pads (default 1) presented as hidraw "
                 "nodes.\n");
}

bool parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool has_value = i + 1 < argc;
        if (word == "--") {
            if (i + 1 >= argc)
                return false;
            options.program = argv + i + 1;
            return true;
        }
        if (word == "--pads" && has_value) {
            options.pads = std::atoi(argv[++i]);
            if (options.pads < 1 || options.pads > 16)
                return false;
        } else if (word == "--playback" && has_value) {
            options.playback = argv[++i];
        } else if (word == "--save-display" && has_value) {
            options.save_display = argv[++i];
        } else {
            return false;
        }
    }
    return false;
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

int exit_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    morvane::hidraw::ensure_preloaded(argv);
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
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

    morvane::hidraw::HidrawTestbed testbed;
    for (int i = 0; i < options.pads; ++i) {
        morvane::sim::Profile profile = morvane::sim::Profile::default_pad();
        profile.path = "sim:" + std::to_string(i);
        testbed.attach(std::make_shared<morvane::sim::SimPad>(profile));
    }
    morvane::hidraw::SimNode &first = *testbed.nodes().front();

    const pid_t child = start(options.program);
    if (child < 0)
        return 127;
    // Forward an interrupt to the program; the testbed is cleaned up when it ends.
    signal(SIGINT, SIG_IGN);

    bool played = recording.empty();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // The program has opened the pad once its driver read the report
        // descriptor; the reports wait in the node until it reads them.
        if (!played && first.ioctls().descriptor > 0) {
            for (auto &report : recording) first.pad().push_input(report);
            played = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!options.save_display.empty() &&
        !morvane::sim::save_screen_png(first.pad(), options.save_display, 4))
        std::fprintf(stderr, "simpad-run: cannot write %s\n", options.save_display.c_str());
    return exit_status(status);
}
