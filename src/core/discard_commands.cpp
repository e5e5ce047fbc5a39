// Commit and discard sends of the pad's pending display-content edits.
#include "core/discard_commands.h"

#include "core/log.h"
#include "core/report_family.h"
#include "morvane/morvane-status.h"

namespace morvane {

namespace {

constexpr uint8_t kScreenRegionCommitReport = 172;
constexpr uint8_t kRegionCommitReport = 115;
constexpr uint8_t kDiscardChanges = 0;  // the same value in both reports

constexpr int kRegionAndScreen = INTERLOCK_REGION | INTERLOCK_SCREEN;
constexpr int kPollsBeforeCommit = 2101;
constexpr int kPollsAfterCommit = 2100;

}  // namespace

morvane_error_code screen_region_commit(morvane_device *device, uint8_t commit) {
    MORVANE_FUNCTION_SCOPE();
    if (wait_for_interlock(device, kPollsBeforeCommit, kRegionAndScreen) != 1)
        return MORVANE_CODE_ERROR;
    if (report::send_byte_command(device, kScreenRegionCommitReport, commit) !=
        MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    // The pad applies the commit before it lets go of the interlocks.
    return wait_for_interlock(device, kPollsAfterCommit, kRegionAndScreen) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code region_commit(morvane_device *device, uint8_t commit) {
    MORVANE_FUNCTION_SCOPE();
    return report::send_byte_command(device, kRegionCommitReport, commit);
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
