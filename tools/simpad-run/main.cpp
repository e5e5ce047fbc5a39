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
// program runs as a job of its own (common/child_run.h): simpad-run ends as
// it ended, made non-zero when the picture cannot be saved or was skipped
// for a stopping signal; 127 when the program is not found, 126 when it
// cannot be run; 2 for a mistake in the options (a picture path that cannot
// be written or leads into /dev or /sys, a picture or playback path that is
// not a regular file, a control FIFO or playback file of another user or
// that others may write, or a TMPDIR that takes no testbed is one, found
// before PROGRAM starts) and for
// a testbed that cannot be made (no room in TMPDIR, too few descriptors or
// processes: testbed_folder.h, testbed_failure.h). When the program has
// ended, every process it started is ended and the testbed removed, also
// after a stopping signal.
#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/child_run.h"
#include "common/shown_text.h"
#include "control.h"
#include "hidraw/rig/hidraw_testbed.h"
#include "hidraw/rig/preload.h"
#include "options.h"
#include "picture.h"
#include "playback.h"
#include "sim/sim_identity.h"
#include "sim/sim_pad.h"
#include "testbed_failure.h"
#include "testbed_folder.h"

namespace {

using morvane::tools::ChildRun;
namespace simpad = morvane::simpad;
namespace tools = morvane::tools;

// How long the program has to end after a signal passed on to it.
constexpr std::chrono::seconds kGrace{5};

// Why the playback into the first pad never started: `program` did not
// open that pad (and perhaps opened others).
std::string playback_not_started(const morvane::hidraw::HidrawTestbed &testbed,
                                 const char *program) {
    const auto &nodes = testbed.nodes();
    if (nodes.size() == 1)
        return tools::shown(program) + " never opened the pad";
    std::string opened;
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i]->ioctls().hid_requests() > 0)
            opened += (opened.empty() ? "" : ", ") + nodes[i]->path();
    const std::string first = "the first pad (" + nodes.front()->path() + "), which it plays into";
    if (opened.empty())
        return tools::shown(program) + " never opened " + first;
    return tools::shown(program) + " opened " + opened + ", not " + first;
}

// Waits until the program may have ended, a signal or commands have
// arrived, or a signal passed on has given the program its time to end.
// While the playback has not started (or where the run gives no
// descriptor) the wait is 2 ms at most, and no wait at all while commands
// read earlier wait. An idle wait costs no wake-ups.
void wait_a_moment(const morvane::simpad::ControlPipe *control, const ChildRun &run, bool played) {
    constexpr int kLookMs = 2;
    int limit_ms = played && run.fd() >= 0 ? -1 : kLookMs;
    if (const int grace = run.grace_left_ms(); grace >= 0)
        limit_ms = limit_ms < 0 ? grace : std::min(limit_ms, grace);
    if (control != nullptr && control->holds_lines())
        limit_ms = 0;
    pollfd waits[] = {{control != nullptr ? control->fd() : -1, POLLIN, 0}, {run.fd(), POLLIN, 0}};
    poll(waits, 2, limit_ms);
}

// How a program that did not start is said, and the status it gives: 127
// for one not found, 126 for one found but not runnable (as shells, env and
// timeout give them), 2 for a limit that kept its process from starting.
int not_started(const char *program, int error) {
    const bool limit = error == EAGAIN || error == EMFILE || error == ENFILE || error == ENOMEM;
    std::fprintf(stderr, "simpad-run: cannot start %s%s: %s\n", limit ? "a process for " : "",
                 tools::shown(program).c_str(), std::strerror(error));
    if (limit)
        return 2;
    return error == ENOENT || error == ENOTDIR ? 127 : 126;
}

// Runs the program against the pads of `testbed` as `options` say, until it
// and all it started have ended. Gives how simpad-run ends.
ChildRun::End run_with(const morvane::simpad::Options &options,
                       const std::vector<morvane::simpad::Report> &recording,
                       morvane::hidraw::HidrawTestbed &testbed, ChildRun &run) {
    morvane::hidraw::SimNode &first = *testbed.nodes().front();
    std::unique_ptr<morvane::simpad::ControlPipe> control;
    if (!options.control.empty()) {
        std::vector<morvane::hidraw::SimNode *> pads;
        for (auto &node : testbed.nodes()) pads.push_back(node.get());
        control = std::make_unique<morvane::simpad::ControlPipe>(options.control, testbed, pads);
        if (!control->is_open()) {
            std::fprintf(stderr, "simpad-run: %s\n", control->error().c_str());
            return {2, 0};
        }
    }

    // Commands already waiting apply before the program starts (as many as
    // one read takes: what a pipe holds by default), unless a signal asks
    // simpad-run to stop, which it then does without starting the program.
    if (control)
        control->poll([&] { return !run.interrupt_pending(); });
    run.step();
    if (run.interrupted())
        return run.end();
    if (const int error = run.start(options.program); error != 0)
        return {not_started(options.program[0], error), 0};

    // A signal is seen to before each command, and a command is dropped
    // when the program has ended.
    const auto go_on = [&] {
        run.step();
        return !run.ended();
    };
    bool played = recording.empty();
    while (!run.ended()) {
        // The program has opened the pad once a HID request reached it (this
        // library reads the report descriptor, others may ask for a feature
        // report first); the reports wait in the node until it reads them.
        if (!played && first.ioctls().hid_requests() > 0) {
            for (const auto &report : recording) first.pad().push_input(report);
            played = true;
        }
        wait_a_moment(control.get(), run, played);
        if (control)
            control->poll(go_on);
        run.step();
    }
    run.end_descendants();
    if (!played)
        std::fprintf(stderr, "simpad-run: the playback of %s did not start: %s\n",
                     tools::shown(options.playback).c_str(),
                     playback_not_started(testbed, options.program[0]).c_str());
    // Nothing is written once a stopping signal came: the save stops when
    // one comes during it, and its new file goes. A picture asked for and
    // not saved is said, and the run does not end as a success.
    bool saved = true;
    bool stopped = run.interrupted();
    if (!options.save_display.empty() && !stopped)
        saved = morvane::simpad::save_picture(first.pad(), options.save_display, [&] {
            stopped = stopped || run.interrupt_pending();
            return !stopped;
        });
    run.step();
    ChildRun::End end = run.end();
    if (!options.save_display.empty() && stopped) {
        std::fprintf(stderr, "simpad-run: %s was not saved: the run was stopped by a signal\n",
                     tools::shown(options.save_display).c_str());
        saved = false;
    }
    if (!saved && end.signal == 0 && end.status == 0)
        end.status = 1;
    return end;
}

// Makes the testbed with `options.pads` pads (in the folder GLib was given:
// testbed_folder.h); says why and gives null when it cannot.
std::unique_ptr<morvane::hidraw::HidrawTestbed> make_testbed(
    const morvane::simpad::Options &options) {
    std::unique_ptr<morvane::hidraw::HidrawTestbed> testbed;
    try {
        testbed = std::make_unique<morvane::hidraw::HidrawTestbed>();
        for (int i = 0; i < options.pads; ++i) {
            morvane::sim::Profile profile = morvane::sim::Profile::default_pad();
            profile.path = "sim:" + std::to_string(i);
            auto pad = std::make_shared<morvane::sim::SimPad>(profile);
            // Pads of one model differ by their serial number.
            if (i > 0)
                morvane::sim::set_serial_text(*pad,
                                              "MVS-SIM-" + std::to_string(1000042 + i).substr(1));
            testbed->attach(pad);
        }
        return testbed;
    } catch (const std::system_error &error) {
        // A thread of the testbed that could not start.
        if (error.code() == std::errc::resource_unavailable_try_again)
            simpad::testbed_failed("cannot start a thread: " + error.code().message());
        else
            simpad::testbed_not_made(error.code().message());
    } catch (const std::exception &error) {
        simpad::testbed_not_made(error.what());
    }
    return nullptr;
}

// Runs the program against the pads of a testbed made for it as
// `options` say, until it and all it started have ended; the testbed is
// removed on return. Gives how simpad-run ends.
ChildRun::End run_program(const morvane::simpad::Options &options,
                          const std::vector<morvane::simpad::Report> &recording, ChildRun &run) {
    const auto testbed = make_testbed(options);
    if (!testbed)
        return {2, 0};
    simpad::testbed_stage(simpad::TestbedStage::Running);
    const ChildRun::End end = run_with(options, recording, *testbed, run);
    simpad::testbed_stage(simpad::TestbedStage::Removing);
    return end;
}

}  // namespace

int main(int argc, char **argv) {
    morvane::hidraw::ensure_preloaded(argv);
    morvane::simpad::Options options;
    switch (morvane::simpad::parse(argc, argv, options)) {
        case morvane::simpad::Parsed::Help:
            morvane::simpad::help();
            return 0;
        case morvane::simpad::Parsed::Mistake:
            return 2;
        case morvane::simpad::Parsed::Run:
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
    if (!options.save_display.empty() &&
        !morvane::simpad::picture_path_usable(options.save_display))
        return 2;

    auto folder = morvane::simpad::TestbedFolder::make(options.pads);
    if (!folder)
        return 2;

    // Before the testbed starts its threads, which take the blocked signals
    // over (and keeps the program's start free of the watch below).
    folder->take_glib_tmpdir();
    ChildRun run(kGrace);
    morvane::simpad::watch_testbed(*folder);
    const ChildRun::End end = run_program(options, recording, run);
    folder.reset();
    run.finish(end);
}
