// The driver list of the registry, for the library's start-up and
// shut-down (src/lifecycle).
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::registry {

// Makes the empty driver list when there is none.
void create_list();

// Forgets every driver (the tables stay their drivers') and frees the list.
void free_list();

// Calls `fn` for every registered driver, in the order they were added.
void for_each_driver(void (*fn)(morvane_device_driver *driver));

}  // namespace morvane::registry
