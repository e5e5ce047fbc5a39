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
// written, or a picture or playback path that is not a regular file, is
// one, found before PROGRAM starts). A stopping signal sent to simpad-run
// is passed on to the program (interrupts.h, program.h); the testbed is
// removed either way.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/shown_text.h"
#include "control.h"
#include "hidraw/rig/hidraw_testbed.h"
#include "hidraw/rig/preload.h"
#include "interrupts.h"
#include "options.h"
#include "picture.h"
#include "playback.h"
#include "program.h"
#include "sim/sim_identity.h"
#include "sim/sim_pad.h"

namespace {

using morvane::simpad::Interrupts;
using morvane::simpad::Program;
namespace tools = morvane::tools;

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
// While the playback has not started (or where the program's end or a
// signal gives no descriptor) the wait is 2 ms at most, and no wait at all
// while commands read earlier wait. An idle wait costs no wake-ups.
void wait_a_moment(const morvane::simpad::ControlPipe *control, const Program &program,
                   const Interrupts &interrupts, bool played) {
    constexpr int kLookMs = 2;
    int limit_ms = played && program.fd() >= 0 && interrupts.fd() >= 0 ? -1 : kLookMs;
    if (const int grace = program.grace_left_ms(); grace >= 0)
        limit_ms = limit_ms < 0 ? grace : std::min(limit_ms, grace);
    if (control != nullptr && control->holds_lines())
        limit_ms = 0;
    pollfd waits[] = {{control != nullptr ? control->fd() : -1, POLLIN, 0},
                      {program.fd(), POLLIN, 0},
                      {interrupts.fd(), POLLIN, 0}};
    poll(waits, 3, limit_ms);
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

    // Before the testbed starts its threads, which take the blocked signals
    // over.
    Interrupts interrupts;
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
    // one read takes: what a pipe holds by default), unless a signal asks
    // simpad-run to stop, which it then does without starting the program.
    if (control)
        control->poll([&] { return !interrupts.pending(); });
    if (const auto signal = interrupts.take())
        return 128 + signal->number;
    Program program(options.program, interrupts.mask_at_start());
    if (!program.started())
        return 127;

    // A command waits while a signal is to be seen to, and is dropped when
    // the program has ended.
    const auto go_on = [&] { return !program.ended() && !interrupts.pending(); };
    bool played = recording.empty();
    while (!program.ended()) {
        // The program has opened the pad once a HID request reached it (this
        // library reads the report descriptor, others may ask for a feature
        // report first); the reports wait in the node until it reads them.
        if (!played && first.ioctls().hid_requests() > 0) {
            for (auto &report : recording) first.pad().push_input(report);
            played = true;
        }
        wait_a_moment(control.get(), program, interrupts, played);
        if (control)
            control->poll(go_on);
        // A signal the terminal sent to its whole foreground group (Ctrl-C)
        // has reached the program too: it ends as it chooses.
        while (const auto signal = interrupts.take())
            if (!signal->to_group)
                program.pass_on(signal->number);
        program.kill_when_grace_is_over();
    }
    int result = program.exit_status();
    if (!played)
        std::fprintf(stderr, "simpad-run: the playback of %s did not start: %s\n",
                     tools::shown(options.playback).c_str(),
                     playback_not_started(testbed, options.program[0]).c_str());
    if (!options.save_display.empty() && !program.interrupted() &&
        !morvane::simpad::save_picture(first.pad(), options.save_display) && result == 0)
        result = 1;
    return result;
}
