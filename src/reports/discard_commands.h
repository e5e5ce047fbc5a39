// Committing or discarding the pad's pending display-content edits: the
// screen and device-region edits (report 172) and the legacy region edits
// (report 115). Commands that must not run over uncommitted edits (the
// calibration start among them) discard them first.
#pragma once

#include <cstdint>

#include "morvane/morvane-device.h"

namespace morvane {

// Report 172 with `commit` (0 discard, 1 save, 90 factory defaults):
// morvane_set_screen_region_commit, which waits for the region and screen
// interlocks (2101 polls), sends, and waits for them again (2100 polls).
// Success only when the send and both waits do.
morvane_error_code screen_region_commit(morvane_device *device, uint8_t commit);

// Report 115 with `commit` (0 discard, 1 save), without waiting:
// morvane_set_region_commit.
morvane_error_code region_commit(morvane_device *device, uint8_t commit);

morvane_error_code discard_screen_region_edits(morvane_device *device);
morvane_error_code discard_legacy_region_edits(morvane_device *device);

// Discards the screen and device-region edits and, only when that fails,
// the legacy region edits. SUCCESS when either discard went through.
morvane_error_code discard_uncommitted_edits(morvane_device *device);

}  // namespace morvane
