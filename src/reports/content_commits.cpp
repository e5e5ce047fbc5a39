// Saving, discarding or resetting the pad's pending screen and region
// changes (report 172) and its pending legacy region changes (report 115):
// below the display layer, since other report commands discard pending
// edits first (reports/discard_commands.h).
#include "base/log.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-status.h"
#include "reports/report_family.h"

namespace {

constexpr uint8_t kScreenRegionCommitReport = 172;
constexpr uint8_t kRegionCommitReport = 115;
constexpr int kRegionAndScreen = INTERLOCK_REGION | INTERLOCK_SCREEN;
constexpr int kPollsBeforeCommit = 2101;
constexpr int kPollsAfterCommit = 2100;

}  // namespace

extern "C" morvane_error_code morvane_set_screen_region_commit(
    morvane_device *device, morvane_screen_region_save_changes commit) {
    MORVANE_FUNCTION_SCOPE();
    if (wait_for_interlock(device, kPollsBeforeCommit, kRegionAndScreen) != 1)
        return MORVANE_CODE_ERROR;
    if (morvane::report::send_byte_command(device, kScreenRegionCommitReport,
                                           static_cast<uint8_t>(commit)) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    // The pad applies the commit before it lets go of the interlocks.
    return wait_for_interlock(device, kPollsAfterCommit, kRegionAndScreen) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

extern "C" morvane_error_code morvane_set_region_commit(morvane_device *device,
                                                        morvane_region_save_changes commit) {
    MORVANE_FUNCTION_SCOPE();
    uint8_t buffer[2] = {kRegionCommitReport, static_cast<uint8_t>(commit)};
    return morvane_hid_set_feature_report(device, buffer, sizeof buffer) == MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}
