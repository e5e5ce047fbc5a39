// Screens: the index register (160), one screen (162), delete (163), edit
// (164), the limits (170) and the active screen (171).
#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "device/feature_access.h"
#include "display/device_regions.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-status.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace {

// The screen index register. morvane_get_screen reads the screen it points at, and the presets
// rely on the pad moving it on after each read.
constexpr uint8_t kScreenIndexReport = 160;
constexpr uint8_t kScreenDeleteReport = 163;
// The active screen is read and set as a single byte, through the same paths as the index
// registers.
constexpr uint8_t kActiveScreenReport = 171;
constexpr int kInterlockPolls = 100;

// The report carries 30 entries of each list, from bytes 20 and 50.
constexpr size_t kScreenEntries = 30;
// Both lists start at fixed byte offsets in the report buffer, outside the layout's own field
// decoding.
constexpr size_t kRegionListOffset = 20;
constexpr size_t kScreenNextListOffset = 50;

// True only when wait_for_interlock returns 1 for the screen bit within 100 polls.
bool wait_for_screen(morvane_device *device) {
    return wait_for_interlock(device, kInterlockPolls, INTERLOCK_SCREEN) == 1;
}

}  // namespace

extern "C" {

int morvane_get_screen_idx(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::content::read_index_register(device, kScreenIndexReport);
}

morvane_error_code morvane_set_screen_idx(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::report::send_byte_command(device, kScreenIndexReport, index);
}

void morvane_get_screen_ref(morvane_device *device, morvane_hid_feature_screen *screen) {
    MORVANE_FUNCTION_SCOPE();
    // The record is zeroed first, so every early return leaves report_id 0, which callers treat as
    // a failed read.
    morvane::report::zero_record(*screen);
    if (!wait_for_screen(device))
        return;
    morvane::report::Buffer buffer;
    if (!morvane::report::read_buffer(device, morvane::layouts::screen, buffer))
        return;
    morvane::report::decode(morvane::layouts::screen.fields, buffer.data(), screen);
    // report_id comes from the layout, not from the buffer, and is set only after a successful
    // read.
    screen->report_id = morvane::layouts::screen.report_id;
    // A count above the 30 entries of the report takes 30.
    const size_t entries = std::min<size_t>(screen->region_count, kScreenEntries);
    // Only the first entries up to the count are copied; the rest stay zero. A count of 5 copies
    // bytes 20 to 24 and 50 to 54.
    std::memcpy(screen->region_list, buffer.data() + kRegionListOffset, entries);
    std::memcpy(screen->screen_next_list, buffer.data() + kScreenNextListOffset, entries);
}

morvane_hid_feature_screen morvane_get_screen(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_screen screen;
    morvane_get_screen_ref(device, &screen);
    return screen;
}

// A region count of 30 passes and 31 fails before anything is encoded or sent.
morvane_error_code morvane_set_screen(morvane_device *device, morvane_hid_feature_screen screen) {
    MORVANE_FUNCTION_SCOPE();
    // Entries beyond the 30 of the report would never reach the pad.
    if (screen.region_count > kScreenEntries) {
        MORVANE_REPORT_ERROR("Screen region count out of bounds, max: %u, specified: %u",
                             static_cast<unsigned>(kScreenEntries),
                             static_cast<unsigned>(screen.region_count));
        return MORVANE_CODE_ERROR;
    }
    morvane::report::Buffer buffer;
    morvane::report::encode_record(morvane::layouts::screen, screen, buffer);
    // All 30 entries of both lists are sent whatever the count. Entries past the count go out
    // exactly as the caller's record holds them.
    std::memcpy(buffer.data() + kRegionListOffset, screen.region_list, kScreenEntries);
    std::memcpy(buffer.data() + kScreenNextListOffset, screen.screen_next_list, kScreenEntries);
    // The buffer is built first and sent only after the screen wait succeeds.
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    // Only a send returning MORVANE_CODE_SUCCESS counts as success; every other result becomes
    // ERROR.
    return morvane_hid_set_feature_report(device, buffer.data(), morvane::layouts::screen.length) ==
                   MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code morvane_delete_screen(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    // Deletes with report 163, carrying the index byte, after a successful wait.
    return morvane::report::send_byte_command(device, kScreenDeleteReport, index);
}

morvane_error_code morvane_set_edit_screen(morvane_device *device,
                                           morvane_hid_feature_edit_screen edit) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    // The edit record goes out as report 164, after a successful wait.
    return morvane::report::set_record(device, morvane::layouts::edit_screen, edit);
}

void morvane_get_screen_region_info_ref(morvane_device *device,
                                        morvane_hid_feature_screen_region_info *info) {
    MORVANE_FUNCTION_SCOPE();
    // Reads the screen and region limits from report 170.
    morvane::report::read_record_ref(device, morvane::layouts::screen_region_info, info);
}

morvane_hid_feature_screen_region_info morvane_get_screen_region_info(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_screen_region_info info;
    morvane_get_screen_region_info_ref(device, &info);
    return info;
}

int morvane_get_active_screen(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return -1;
    return morvane::content::read_index_register(device, kActiveScreenReport);
}

morvane_error_code morvane_set_active_screen(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    // Makes index the active screen, but only after the screen wait succeeds.
    return morvane::report::send_byte_command(device, kActiveScreenReport, index);
}

}  // extern "C"
