// Wire layouts of the display-content reports: what the display shows
// (101), pixel read-back (105), resources (141, 142, 144), screens (162,
// 164) and the screen and region limits (170). Their codecs are in the
// display layer; the layouts live here so the catalog lists them.
#include "morvane/morvane-content.h"
#include "morvane/morvane-display.h"
#include "reports/report_catalog.h"

namespace morvane::layouts {

namespace {

using report::bytes_at;
using report::Field;
using report::flag_at;
using report::Layout;
using report::le16_at;
using report::le32_at;
using report::Print;
using report::u8_at;

// The number of data bytes in one resource block. resource_data takes 1024 bytes from offset 21,
// so a block ends at byte 1044 and resource_block is 1045 bytes long.
constexpr uint16_t kBlockSize = 1024;

}  // namespace

using Content = morvane_hid_feature_display_content;
// Two one-byte fields: the id and the content value at byte 1.
constexpr Field kContentFields[] = {
    {"report_id", MORVANE_MEMBER(Content, report_id), u8_at(0), Print::HHU},
    {"content", MORVANE_MEMBER(Content, content), u8_at(1), Print::HHU},
};
// Write only: the report has no printer.
constexpr Layout display_content{101, 2, nullptr, 0, kContentFields};

using Pixels = morvane_hid_feature_pixel_values;
// Header of the pixel read-back: the id, then three little-endian 16-bit values at bytes 1, 3 and
// 5, ending at byte 6. In the 1031-byte record, bytes 7 onward (1024 of them) are left out of this
// table.
constexpr Field kPixelHeaderFields[] = {
    {"report_id", MORVANE_MEMBER(Pixels, report_id), u8_at(0), Print::HHU},
    {"start_x", MORVANE_MEMBER(Pixels, start_x), le16_at(1), Print::HU},
    {"start_y", MORVANE_MEMBER(Pixels, start_y), le16_at(3), Print::HU},
    {"number_of_pixels", MORVANE_MEMBER(Pixels, number_of_pixels), le16_at(5), Print::HU},
};
// Read only, no printer; the pixels after the header are decoded below.
constexpr Layout pixel_values{105, 1031, nullptr, 0, kPixelHeaderFields};

// Sizes and checksums are unsigned 32-bit values (zero-extended).
using Info = morvane_hid_feature_resource_info;
// Unlike the configuration layouts, these fields name no report_id and no print style, and byte 0
// is not mapped. Size and checksum take bytes 4 to 7 and 8 to 11, and reserved bytes fill 12 to
// 19.
constexpr Field kInfoFields[] = {
    {"resource_number", MORVANE_MEMBER(Info, resource_number), u8_at(1)},
    {"resource_type", MORVANE_MEMBER(Info, resource_type), u8_at(2)},
    {"reserved_1", MORVANE_MEMBER(Info, reserved_1), u8_at(3)},
    {"resource_size", MORVANE_MEMBER(Info, resource_size), le32_at(4)},
    {"resource_crc", MORVANE_MEMBER(Info, resource_crc), le32_at(8)},
    {"reserved_2", MORVANE_MEMBER(Info, reserved_2), u8_at(12)},
    {"reserved_3", MORVANE_MEMBER(Info, reserved_3), u8_at(13)},
    {"reserved_4", MORVANE_MEMBER(Info, reserved_4), u8_at(14)},
    {"reserved_5", MORVANE_MEMBER(Info, reserved_5), u8_at(15)},
    {"reserved_6", MORVANE_MEMBER(Info, reserved_6), u8_at(16)},
    {"reserved_7", MORVANE_MEMBER(Info, reserved_7), u8_at(17)},
    {"reserved_8", MORVANE_MEMBER(Info, reserved_8), u8_at(18)},
    {"reserved_9", MORVANE_MEMBER(Info, reserved_9), u8_at(19)},
};
// Report 141, 20 bytes, matching the last field at byte 19; its header has no trailing colon and
// its label width is 0.
constexpr Layout resource_info{141, 20, "morvane_hid_feature_resource_info", 0, kInfoFields};

using Block = morvane_hid_feature_resource;
// Compared with the info record, an extra reserved byte at 4 moves the size to 5 through 8 and the
// checksum to 9 through 12. bytes_valid is a 16-bit value at 19 and 20, just before the data.
constexpr Field kBlockFields[] = {
    {"resource_number", MORVANE_MEMBER(Block, resource_number), u8_at(1)},
    {"resource_type", MORVANE_MEMBER(Block, resource_type), u8_at(2)},
    {"reserved_1", MORVANE_MEMBER(Block, reserved_1), u8_at(3)},
    {"reserved_2", MORVANE_MEMBER(Block, reserved_2), u8_at(4)},
    {"resource_size", MORVANE_MEMBER(Block, resource_size), le32_at(5)},
    {"resource_crc", MORVANE_MEMBER(Block, resource_crc), le32_at(9)},
    {"reserved_3", MORVANE_MEMBER(Block, reserved_3), u8_at(13)},
    {"reserved_4", MORVANE_MEMBER(Block, reserved_4), u8_at(14)},
    {"reserved_5", MORVANE_MEMBER(Block, reserved_5), u8_at(15)},
    {"reserved_6", MORVANE_MEMBER(Block, reserved_6), u8_at(16)},
    {"reserved_7", MORVANE_MEMBER(Block, reserved_7), u8_at(17)},
    {"reserved_8", MORVANE_MEMBER(Block, reserved_8), u8_at(18)},
    {"bytes_valid", MORVANE_MEMBER(Block, bytes_valid), le16_at(19)},
    {"resource_data", MORVANE_MEMBER(Block, resource_data), bytes_at(21, kBlockSize)},
};
// Report 142. Its 1045 bytes are the 21 header bytes plus one kBlockSize run of data.
constexpr Layout resource_block{142, 1045, "morvane_hid_feature_resource", 0, kBlockFields};

using Availability = morvane_hid_feature_resource_availability;
// A one-byte count at 1, a 32-bit space value at bytes 2 to 5, then twelve reserved bytes from 6
// to 17.
constexpr Field kAvailabilityFields[] = {
    {"number_available", MORVANE_MEMBER(Availability, number_available), u8_at(1)},
    {"space_available", MORVANE_MEMBER(Availability, space_available), le32_at(2)},
    {"reserved_1", MORVANE_MEMBER(Availability, reserved_1), u8_at(6)},
    {"reserved_2", MORVANE_MEMBER(Availability, reserved_2), u8_at(7)},
    {"reserved_3", MORVANE_MEMBER(Availability, reserved_3), u8_at(8)},
    {"reserved_4", MORVANE_MEMBER(Availability, reserved_4), u8_at(9)},
    {"reserved_5", MORVANE_MEMBER(Availability, reserved_5), u8_at(10)},
    {"reserved_6", MORVANE_MEMBER(Availability, reserved_6), u8_at(11)},
    {"reserved_7", MORVANE_MEMBER(Availability, reserved_7), u8_at(12)},
    {"reserved_8", MORVANE_MEMBER(Availability, reserved_8), u8_at(13)},
    {"reserved_9", MORVANE_MEMBER(Availability, reserved_9), u8_at(14)},
    {"reserved_10", MORVANE_MEMBER(Availability, reserved_10), u8_at(15)},
    {"reserved_11", MORVANE_MEMBER(Availability, reserved_11), u8_at(16)},
    {"reserved_12", MORVANE_MEMBER(Availability, reserved_12), u8_at(17)},
};
// Report 144, 18 bytes, ending with reserved_12 at byte 17.
constexpr Layout resource_availability{144, 18, "morvane_hid_feature_resource_availability", 0,
                                       kAvailabilityFields};

using Screen = morvane_hid_feature_screen;
// Only bit 4 of byte 2 is mapped, as reset_timeout_on_activity; the other bits of that byte reach
// no member. The timeout, next screen and region count sit at 17 to 19 after fourteen reserved
// bytes.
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
// Report 162 is 80 bytes long, while the table maps only bytes 1 to 19.
constexpr Layout screen{162, 80, "morvane_hid_feature_screen", 0, kScreenFields};

using Edit = morvane_hid_feature_edit_screen;
// The three edit flags share byte 7 at bits 0, 1 and 2; the indices, next screen and timeout
// follow in bytes 8 to 12.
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
// Report 164, 13 bytes, ending with timeout_screen_next at byte 12.
constexpr Layout edit_screen{164, 13, "morvane_hid_feature_edit_screen", 0, kEditFields};

using Limits = morvane_hid_feature_screen_region_info;
// Eight one-byte limits in bytes 1 to 8, followed by sixteen reserved bytes from 9 to 24.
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
// Report 170, 25 bytes, matching the last reserved field at byte 24.
constexpr Layout screen_region_info{170, 25, "morvane_hid_feature_screen_region_info", 0,
                                    kLimitsFields};

}  // namespace morvane::layouts
