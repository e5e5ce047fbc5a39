// Clearing the display: make the active screen active again or, on a pad
// without screens, show and hide a full-screen container in the last
// legacy region slot (it paints the display with its background).
#include "base/log.h"
#include "device/region_table.h"
#include "display/presets.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-regions.h"

namespace {

// The full-screen container, built on a copy of the last slot so the
// device's table changes only through sends the pad took.
morvane_device_region_info full_screen_container(const morvane_device &device,
                                                 const morvane_device_region_info &last_slot) {
    morvane_device_region_info region = last_slot;
    morvane_device_region_common &common = region.common;
    common.region_number = device.display_info.region_count;  // the slot it is sent to
    common.region_type = MORVANE_REGION_TYPE_CONTAINER;
    common.x1 = 0;
    common.y1 = 0;
    common.x2 = static_cast<uint16_t>(device.display_info.width - 1);
    common.y2 = static_cast<uint16_t>(device.display_info.height - 1);
    common.has_frame = 0;
    common.in_use = 1;
    common.decode = 1;
    common.visible = 1;
    common.accept_touch = 0;
    return region;
}

morvane_error_code clear_with_legacy_region(morvane_device *device) {
    const morvane_device_region_info *table = morvane::regions::current_table(device);
    if (table == nullptr) {
        MORVANE_REPORT_ERROR("Device regions is null, unable to clear screen.");
        return MORVANE_CODE_ERROR;
    }
    if (device->display_info.report_id == 0) {
        MORVANE_REPORT_ERROR("Device display info is unset, unable to clear screen.");
        return MORVANE_CODE_ERROR;
    }
    const uint8_t count = device->display_info.region_count;
    if (count == 0) {
        MORVANE_REPORT_ERROR("Device has no regions, unable to clear screen.");
        return MORVANE_CODE_ERROR;
    }
    morvane_device_region_info region = full_screen_container(*device, table[count - 1]);
    morvane::presets::StepOutcome steps;
    steps.note(morvane_set_region(device, &region));
    region.common.visible = 0;
    steps.note(morvane_set_region(device, &region));
    return steps.result();
}

}  // namespace

extern "C" morvane_error_code morvane_clear_screen(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    const int active = morvane_get_active_screen(device);
    if (active != -1 &&
        morvane_set_active_screen(device, static_cast<uint8_t>(active)) == MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_SUCCESS;
    return clear_with_legacy_region(device);
}
