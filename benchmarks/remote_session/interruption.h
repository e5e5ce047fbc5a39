// An interruption of the benchmark (SIGINT or SIGTERM, also when it was
// started with them ignored): a thread of its own sends SIGTERM to every
// process the benchmark started (simpad-run, which ends its program and
// removes its testbed) and waits for them, undoes what the benchmark made
// (its folders), last made first, and ends the benchmark by that signal.
#pragma once

#include <spawn.h>

#include <functional>

namespace morvane::bench::interruption {

using Undo = std::function<void()>;

// Starts watching for the signals; once, before any other thread starts.
// From then on the signals wait for that thread in every other one; a
// process started later gets them as the benchmark got them (fork, or
// posix_spawn with spawn_attributes()).
void watch();

// Attributes for posix_spawn that give the new process the signal mask
// the benchmark started with and the default action of both signals.
// Destroy them with posix_spawnattr_destroy.
void spawn_attributes(posix_spawnattr_t &attributes);

// Runs `make`, which makes something or starts processes and gives what
// undoes it, so that an interruption waits until it is done; from then on
// an interruption runs the undo. A number for undone(). Once an
// interruption began, nothing more is made: the call waits for the end.
int made(const std::function<Undo()> &make);

// Runs `undo`, in place of the one made() registered as `id`, so that an
// interruption waits until it is done (or, once one began, waits for the
// end instead).
void undone(int id, const Undo &undo);

// The work ended: an interruption from now on changes nothing (one that
// began waits for the end instead).
void work_ended();

}  // namespace morvane::bench::interruption
