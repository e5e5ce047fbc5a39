// An interruption of the benchmark's run. The benchmark runs its work as a
// job of its own (tools/common/child_run.h): a stopping signal (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, unless it was ignored when the benchmark
// started) reaches the work's whole process group once, the simpad-run
// processes it started among them. In the work, a thread of its own then
// waits for every process the work started (simpad-run ends its program and
// removes its testbed), undoes what the work made (its folders), last made
// first, and ends the work by that signal. When the benchmark itself died,
// the work passes the signal the system told it with on to its group first.
#pragma once

#include <signal.h>
#include <spawn.h>

#include <functional>

namespace morvane::bench::interruption {

using Undo = std::function<void()>;

// Starts watching for the signals of `stops`; once, in the work, before any
// other thread starts. From then on they wait for that thread in every
// other one; a process started later gets the signal mask the work started
// with (fork, or posix_spawn with spawn_attributes()).
void watch(const sigset_t &stops);

// Attributes for posix_spawn that give the new process the signal mask
// the work started with. Destroy them with posix_spawnattr_destroy.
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
