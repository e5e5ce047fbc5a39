// Commit and discard sends of the pad's pending display-content edits,
// through the public commit commands.
#include "reports/discard_commands.h"

#include "base/log.h"
#include "morvane/morvane-content.h"

namespace morvane {

namespace {

constexpr uint8_t kDiscardChanges = 0;  // the same value in both reports

}  // namespace

morvane_error_code screen_region_commit(morvane_device *device, uint8_t commit) {
    return morvane_set_screen_region_commit(
        device, static_cast<morvane_screen_region_save_changes>(commit));
}

morvane_error_code region_commit(morvane_device *device, uint8_t commit) {
    return morvane_set_region_commit(device, static_cast<morvane_region_save_changes>(commit));
}

morvane_error_code discard_screen_region_edits(morvane_device *device) {
    return screen_region_commit(device, kDiscardChanges);
}

morvane_error_code discard_legacy_region_edits(morvane_device *device) {
    return region_commit(device, kDiscardChanges);
}

morvane_error_code discard_uncommitted_edits(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Pads without screens and device regions refuse report 172; their
    // legacy regions are discarded instead.
    if (discard_screen_region_edits(device) == MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_SUCCESS;
    return discard_legacy_region_edits(device);
}

}  // namespace morvane
