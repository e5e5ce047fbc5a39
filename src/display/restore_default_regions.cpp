// Restoring the pad's default regions: discard the pending screen and
// region changes or, where the pad cannot, write its default legacy
// regions back into the slots that differ (slot 1 is never written).
#include <cstring>
#include <memory>

#include "base/log.h"
#include "display/presets.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-status.h"

namespace {

constexpr int kRegionInterlockPolls = 100;

struct FreeRegions {
    void operator()(morvane_device_region_info *regions) const { morvane_free_regions(regions); }
};
using Table = std::unique_ptr<morvane_device_region_info, FreeRegions>;

bool wait_for_regions(morvane_device *device) {
    return wait_for_interlock(device, kRegionInterlockPolls, INTERLOCK_REGION) == 1;
}

// Tables are zero-filled before decoding, so equal records are equal bytes
// (the caption over all its 100 characters).
bool same_region(const morvane_device_region_info &a, const morvane_device_region_info &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

morvane_error_code restore_legacy_regions(morvane_device *device) {
    if (!wait_for_regions(device))
        return MORVANE_CODE_ERROR;
    Table defaults(morvane_get_default_regions(device));
    if (defaults == nullptr || !wait_for_regions(device))
        return MORVANE_CODE_ERROR;
    Table current(morvane_get_regions(device));
    if (current == nullptr)
        return MORVANE_CODE_ERROR;

    const uint8_t count = device->display_info.region_count;
    for (unsigned slot = 2; slot <= count; ++slot) {
        const morvane_device_region_info &wanted = defaults.get()[slot - 1];
        if (same_region(current.get()[slot - 1], wanted))
            continue;
        morvane_device_region_info region = wanted;
        // The slot it came from, whatever number the pad put in the record.
        region.common.region_number = static_cast<uint8_t>(slot);
        if (!wait_for_regions(device) ||
            morvane_set_region(device, &region) != MORVANE_CODE_SUCCESS)
            return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

}  // namespace

extern "C" morvane_error_code morvane_restore_default_regions(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_device_status status;
    morvane_get_device_status_ref(device, &status);
    if (status.report_id != 0) {
        // A busy pad takes the discard in command mode only.
        const bool switch_mode = status.is_idle == 0;
        if (switch_mode)
            morvane_set_run_mode(device, MORVANE_RUNMODE_COMMAND);
        const bool discarded =
            morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_DISCARD_CHANGES) ==
            MORVANE_CODE_SUCCESS;
        morvane::presets::StepOutcome settled;
        if (discarded)
            settled.note(wait_for_regions(device));
        // Back to pen mode on every path that left it, the failed wait too.
        if (switch_mode)
            morvane_set_run_mode(device, MORVANE_RUNMODE_PEN);
        if (discarded)
            return settled.result();
    }
    return restore_legacy_regions(device);
}
