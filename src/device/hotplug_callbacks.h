// The library-wide hot-plug callback list is walked on the drivers' threads
// while the application registers and unregisters on its own. Drivers of
// the library call notify_hotplug, which calls every callback from a
// snapshot taken under the list's lock, so a callback may unregister itself.
#pragma once

#include "morvane/morvane-input.h"

namespace morvane::hotplug {

void notify(morvane_hotplug_type type, const char *path);

}  // namespace morvane::hotplug
