// The library-wide hot-plug callback list belongs to the library: morvane_init
// makes it and morvane_destroy frees it once every driver has stopped. It is
// walked on the drivers' threads while the application registers and
// unregisters on its own. Drivers call notify, which calls every callback
// from a snapshot taken under the list's lock, so a callback may unregister
// itself; a callback unregistered meanwhile is skipped, and an
// unregistration returns only when no other thread is inside the callback.
#pragma once

#include "morvane/morvane-input.h"

namespace morvane::hotplug {

void notify(morvane_hotplug_type type, const char *path);

// morvane_init: makes the list unless it exists (a second init keeps it).
// Whether at least one callback is registered.
bool has_callbacks();

void create_list();

// morvane_destroy: unpublishes the list, then frees it, so a late
// registration cannot reach freed memory.
void free_list();

}  // namespace morvane::hotplug
