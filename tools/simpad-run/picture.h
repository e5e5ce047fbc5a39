// The display picture of simpad-run (--save-display): whether it can go
// where it is asked to, and its save.
#pragma once

#include <functional>
#include <string>

#include "sim/sim_pad.h"

namespace morvane::simpad {

// Whether the picture can be saved at `path`, found before the program
// starts without changing anything; the reason printed when not. Only a
// regular file is written over: opening a FIFO would wait for a reader with
// the signals that could end the wait blocked by the testbed, and a device
// is no picture file. An existing file must be writable, and its folder
// (the folder of its links' target) must take the new picture made beside
// it, and be outside /dev and /sys, which the simulation takes over while
// the program runs.
bool picture_path_usable(const std::string &path);

// Saves what `pad` shows at `path` as a PNG picture: a new file beside the
// old one takes its place once it is whole, so a save that fails leaves the
// old file as it was. Says why on the standard error and answers false when
// it cannot (the program may have put something other than a regular file
// there since the check). The save stops, silently, with no new file left,
// when `go_on` answers false once the picture is written.
bool save_picture(sim::SimPad &pad, const std::string &path, const std::function<bool()> &go_on);

}  // namespace morvane::simpad
