// Screens: the index register (160), one screen (162), delete (163), edit
// (164), the limits (170) and the active screen (171).
#include <algorithm>
#include <cstring>

#include "device/feature_access.h"
#include "base/log.h"
#include "reports/report_family.h"
#include "display/device_regions.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-status.h"

namespace {

using morvane::report::Field;
using morvane::report::flag_at;
using morvane::report::Layout;
using morvane::report::u8_at;

constexpr uint8_t kScreenIndexReport = 160;
constexpr uint8_t kScreenDeleteReport = 163;
constexpr uint8_t kActiveScreenReport = 171;
constexpr int kInterlockPolls = 100;

// The report carries 30 entries of each list, from bytes 20 and 50.
constexpr size_t kScreenEntries = 30;
constexpr size_t kRegionListOffset = 20;
constexpr size_t kScreenNextListOffset = 50;

using Screen = morvane_hid_feature_screen;
constexpr Field kScreenFields[] = {
    {"screen_number", MORVANE_MEMBER(Screen, screen_number), u8_at(1)},
    {"reset_timeout_on_activity", MORVANE_MEMBER(Screen, reset_timeout_on_activity), flag_at(2, 4)},
    {"reserved_1", MORVANE_MEMBER(Screen, reserved_1), u8_at(3)},
    {"reserved_2", MORVANE_MEMBER(Screen, reserved_2), u8_at(4)},
    {"reserved_3", MORVANE_MEMBER(Screen, reserved_3), u8_at(5)},
    {"reserved_4", MORVANE_MEMBER(Screen, reserved_4), u8_at(6)},
    {"reserved_5", MORVANE_MEMBER(Screen, reserved_5), u8_at(7)},
    {"reserved_6", MORVANE_MEMBER(Screen, reserved_6), u8_at(8)},
    {"reserved_7", MORVANE_MEMBER(Screen, reserved_7), u8_at(9)},
    {"reserved_8", MORVANE_MEMBER(Screen, reserved_8), u8_at(10)},
    {"reserved_9", MORVANE_MEMBER(Screen, reserved_9), u8_at(11)},
    {"reserved_10", MORVANE_MEMBER(Screen, reserved_10), u8_at(12)},
    {"reserved_11", MORVANE_MEMBER(Screen, reserved_11), u8_at(13)},
    {"reserved_12", MORVANE_MEMBER(Screen, reserved_12), u8_at(14)},
    {"reserved_13", MORVANE_MEMBER(Screen, reserved_13), u8_at(15)},
    {"reserved_14", MORVANE_MEMBER(Screen, reserved_14), u8_at(16)},
    {"timeout", MORVANE_MEMBER(Screen, timeout), u8_at(17)},
    {"timeout_screen_next", MORVANE_MEMBER(Screen, timeout_screen_next), u8_at(18)},
    {"region_count", MORVANE_MEMBER(Screen, region_count), u8_at(19)},
};
constexpr Layout kScreenLayout{162, 80, "morvane_hid_feature_screen", 0, kScreenFields};

using Edit = morvane_hid_feature_edit_screen;
constexpr Field kEditFields[] = {
    {"reserved_1", MORVANE_MEMBER(Edit, reserved_1), u8_at(1)},
    {"reserved_2", MORVANE_MEMBER(Edit, reserved_2), u8_at(2)},
    {"reserved_3", MORVANE_MEMBER(Edit, reserved_3), u8_at(3)},
    {"reserved_4", MORVANE_MEMBER(Edit, reserved_4), u8_at(4)},
    {"reserved_5", MORVANE_MEMBER(Edit, reserved_5), u8_at(5)},
    {"reserved_6", MORVANE_MEMBER(Edit, reserved_6), u8_at(6)},
    {"region_add", MORVANE_MEMBER(Edit, region_add), flag_at(7, 0)},
    {"region_delete", MORVANE_MEMBER(Edit, region_delete), flag_at(7, 1)},
    {"timeout_set", MORVANE_MEMBER(Edit, timeout_set), flag_at(7, 2)},
    {"screen_index", MORVANE_MEMBER(Edit, screen_index), u8_at(8)},
    {"region_index", MORVANE_MEMBER(Edit, region_index), u8_at(9)},
    {"region_screen_next", MORVANE_MEMBER(Edit, region_screen_next), u8_at(10)},
    {"timeout", MORVANE_MEMBER(Edit, timeout), u8_at(11)},
    {"timeout_screen_next", MORVANE_MEMBER(Edit, timeout_screen_next), u8_at(12)},
};
constexpr Layout kEditLayout{164, 13, "morvane_hid_feature_edit_screen", 0, kEditFields};

using Limits = morvane_hid_feature_screen_region_info;
constexpr Field kLimitsFields[] = {
    {"screen_count", MORVANE_MEMBER(Limits, screen_count), u8_at(1)},
    {"region_count", MORVANE_MEMBER(Limits, region_count), u8_at(2)},
    {"regions_per_screen", MORVANE_MEMBER(Limits, regions_per_screen), u8_at(3)},
    {"resource_count", MORVANE_MEMBER(Limits, resource_count), u8_at(4)},
    {"caption_length", MORVANE_MEMBER(Limits, caption_length), u8_at(5)},
    {"text_region_length", MORVANE_MEMBER(Limits, text_region_length), u8_at(6)},
    {"text_width", MORVANE_MEMBER(Limits, text_width), u8_at(7)},
    {"text_height", MORVANE_MEMBER(Limits, text_height), u8_at(8)},
    {"reserved_1", MORVANE_MEMBER(Limits, reserved_1), u8_at(9)},
    {"reserved_2", MORVANE_MEMBER(Limits, reserved_2), u8_at(10)},
    {"reserved_3", MORVANE_MEMBER(Limits, reserved_3), u8_at(11)},
    {"reserved_4", MORVANE_MEMBER(Limits, reserved_4), u8_at(12)},
    {"reserved_5", MORVANE_MEMBER(Limits, reserved_5), u8_at(13)},
    {"reserved_6", MORVANE_MEMBER(Limits, reserved_6), u8_at(14)},
    {"reserved_7", MORVANE_MEMBER(Limits, reserved_7), u8_at(15)},
    {"reserved_8", MORVANE_MEMBER(Limits, reserved_8), u8_at(16)},
    {"reserved_9", MORVANE_MEMBER(Limits, reserved_9), u8_at(17)},
    {"reserved_10", MORVANE_MEMBER(Limits, reserved_10), u8_at(18)},
    {"reserved_11", MORVANE_MEMBER(Limits, reserved_11), u8_at(19)},
    {"reserved_12", MORVANE_MEMBER(Limits, reserved_12), u8_at(20)},
    {"reserved_13", MORVANE_MEMBER(Limits, reserved_13), u8_at(21)},
    {"reserved_14", MORVANE_MEMBER(Limits, reserved_14), u8_at(22)},
    {"reserved_15", MORVANE_MEMBER(Limits, reserved_15), u8_at(23)},
    {"reserved_16", MORVANE_MEMBER(Limits, reserved_16), u8_at(24)},
};
constexpr Layout kLimitsLayout{170, 25, "morvane_hid_feature_screen_region_info", 0, kLimitsFields};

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
    morvane::report::zero_record(*screen);
    if (!wait_for_screen(device))
        return;
    morvane::report::Buffer buffer;
    if (!morvane::report::read_buffer(device, kScreenLayout, buffer))
        return;
    morvane::report::decode(kScreenLayout.fields, buffer.data(), screen);
    screen->report_id = kScreenLayout.report_id;
    // A count above the 30 entries of the report takes 30.
    const size_t entries = std::min<size_t>(screen->region_count, kScreenEntries);
    std::memcpy(screen->region_list, buffer.data() + kRegionListOffset, entries);
    std::memcpy(screen->screen_next_list, buffer.data() + kScreenNextListOffset, entries);
}

morvane_hid_feature_screen morvane_get_screen(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_screen screen;
    morvane_get_screen_ref(device, &screen);
    return screen;
}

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
    morvane::report::encode_record(kScreenLayout, screen, buffer);
    std::memcpy(buffer.data() + kRegionListOffset, screen.region_list, kScreenEntries);
    std::memcpy(buffer.data() + kScreenNextListOffset, screen.screen_next_list, kScreenEntries);
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    return morvane_hid_set_feature_report(device, buffer.data(), kScreenLayout.length) ==
                   MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code morvane_delete_screen(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    return morvane::report::send_byte_command(device, kScreenDeleteReport, index);
}

morvane_error_code morvane_set_edit_screen(morvane_device *device,
                                           morvane_hid_feature_edit_screen edit) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_screen(device))
        return MORVANE_CODE_ERROR;
    return morvane::report::set_record(device, kEditLayout, edit);
}

void morvane_get_screen_region_info_ref(morvane_device *device,
                                        morvane_hid_feature_screen_region_info *info) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::read_record_ref(device, kLimitsLayout, info);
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
    return morvane::report::send_byte_command(device, kActiveScreenReport, index);
}

}  // extern "C"
