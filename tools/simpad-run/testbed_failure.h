// A testbed that fails where nothing could tell before: the umockdev library
// and GLib end the process on an error of their own (a file that cannot be
// written, a thread that cannot start), leaving the testbed half made.
// Watched, such an error is said as simpad-run's own, the testbed's folder
// removed, and simpad-run ends with status 2; an abort removes the folder
// too.
#pragma once

#include <string>

#include "testbed_folder.h"

namespace morvane::simpad {

// What the testbed is doing, for the message of an error.
enum class TestbedStage { Making, Running, Removing };

// From now on a fatal error of GLib (and of the libraries logging through
// it) and an abort remove `folder`, which must outlive the watch, with all
// in it before simpad-run ends. A fatal error is said ("simpad-run: cannot
// make the testbed in TMPDIR=...: REASON" while it is made) and ends
// simpad-run with status 2, as an abort does while the testbed is made; a
// later abort ends it as an abort. Call it once, before the testbed is
// made; other GLib messages are written as GLib would.
void watch_testbed(const TestbedFolder &folder);

// Notes what the testbed does now.
void testbed_stage(TestbedStage stage);

// Says on the standard error that the testbed failed ("simpad-run: WHAT"),
// unless another thread's fatal error was said already; a fatal error of
// another thread after it then waits for simpad-run's end instead of saying
// more.
void testbed_failed(const std::string &what);

// testbed_failed() with "cannot make the testbed in TMPDIR=...: REASON".
void testbed_not_made(const std::string &reason);

}  // namespace morvane::simpad
