// Running under the umockdev preload library, which redirects /sys, /dev
// and the udev netlink socket of this process (and its children) into a
// testbed.
#pragma once

namespace morvane::hidraw {

// Returns when the process already runs under the preload; otherwise
// re-executes the program with the preload added to LD_PRELOAD (behind the
// sanitizer runtime, when the program carries one, which must come first)
// and does not return. Call it first thing in main, before any thread.
void ensure_preloaded(char **argv);

// True when the umockdev preload is in LD_PRELOAD.
bool preloaded();

}  // namespace morvane::hidraw
