// Field tables of the device-region report (152) and its caption handling.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/device_regions.h"
#include "reports/report_layout.h"

namespace morvane::content {

namespace {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::le16_at;
using report::u8_at;

using Common = morvane_hid_feature_region_common;
// Byte 0 is the report id, so the common fields start at byte 1; byte 3 packs four flags in bits
// 0, 1, 2 and 6, bytes 4 to 12 are the nine reserved bytes, and the coordinates run x1, x2, y1, y2
// from byte 13, followed by the two colours in bytes 21 to 28.
constexpr Field kCommonFields[] = {
    {"region_index", MORVANE_MEMBER(Common, region_index), u8_at(1)},
    {"region_type", MORVANE_MEMBER(Common, region_type), u8_at(2)},
    {"accepts_touch", MORVANE_MEMBER(Common, accepts_touch), flag_at(3, 0)},
    {"decode_region", MORVANE_MEMBER(Common, decode_region), flag_at(3, 1)},
    {"has_frame", MORVANE_MEMBER(Common, has_frame), flag_at(3, 2)},
    {"output_to_host", MORVANE_MEMBER(Common, output_to_host), flag_at(3, 6)},
    {"reserved_1", MORVANE_MEMBER(Common, reserved_1), u8_at(4)},
    {"reserved_2", MORVANE_MEMBER(Common, reserved_2), u8_at(5)},
    {"reserved_3", MORVANE_MEMBER(Common, reserved_3), u8_at(6)},
    {"reserved_4", MORVANE_MEMBER(Common, reserved_4), u8_at(7)},
    {"reserved_5", MORVANE_MEMBER(Common, reserved_5), u8_at(8)},
    {"reserved_6", MORVANE_MEMBER(Common, reserved_6), u8_at(9)},
    {"reserved_7", MORVANE_MEMBER(Common, reserved_7), u8_at(10)},
    {"reserved_8", MORVANE_MEMBER(Common, reserved_8), u8_at(11)},
    {"reserved_9", MORVANE_MEMBER(Common, reserved_9), u8_at(12)},
    {"x1", MORVANE_MEMBER(Common, x1), le16_at(13)},
    {"x2", MORVANE_MEMBER(Common, x2), le16_at(15)},
    {"y1", MORVANE_MEMBER(Common, y1), le16_at(17)},
    {"y2", MORVANE_MEMBER(Common, y2), le16_at(19)},
    {"foreground red", MORVANE_MEMBER(Common, foreground_color.red), u8_at(21)},
    {"foreground green", MORVANE_MEMBER(Common, foreground_color.green), u8_at(22)},
    {"foreground blue", MORVANE_MEMBER(Common, foreground_color.blue), u8_at(23)},
    {"foreground alpha", MORVANE_MEMBER(Common, foreground_color.alpha), u8_at(24)},
    {"background red", MORVANE_MEMBER(Common, background_color.red), u8_at(25)},
    {"background green", MORVANE_MEMBER(Common, background_color.green), u8_at(26)},
    {"background blue", MORVANE_MEMBER(Common, background_color.blue), u8_at(27)},
    {"background alpha", MORVANE_MEMBER(Common, background_color.alpha), u8_at(28)},
};

using Container = morvane_hid_feature_region_container;
// Bytes 29 to 32 are the type-specific part; each type's table reads them into its own view of the
// region, and type_fields picks the table from the decoded region type.
constexpr Field kContainerFields[] = {
    {"ink_enabled", MORVANE_MEMBER(Container, ink_enabled), u8_at(29)},
    {"ink_width", MORVANE_MEMBER(Container, ink_width), u8_at(30)},
    {"reserved_1", MORVANE_MEMBER(Container, reserved_1), u8_at(31)},
    {"reserved_2", MORVANE_MEMBER(Container, reserved_2), u8_at(32)},
};

using Button = morvane_hid_feature_region_button;
// Byte 29 packs the five button flags in bits 0 to 4.
constexpr Field kButtonFields[] = {
    {"enabled", MORVANE_MEMBER(Button, enabled), flag_at(29, 0)},
    {"highlight_on_select", MORVANE_MEMBER(Button, highlight_on_select), flag_at(29, 1)},
    {"clear_on_select", MORVANE_MEMBER(Button, clear_on_select), flag_at(29, 2)},
    {"confirm_on_select", MORVANE_MEMBER(Button, confirm_on_select), flag_at(29, 3)},
    {"use_resource", MORVANE_MEMBER(Button, use_resource), flag_at(29, 4)},
    {"reserved_1", MORVANE_MEMBER(Button, reserved_1), u8_at(30)},
    {"reserved_2", MORVANE_MEMBER(Button, reserved_2), u8_at(31)},
    {"reserved_3", MORVANE_MEMBER(Button, reserved_3), u8_at(32)},
};
// A button that shows resources carries their numbers in the caption field,
// as far as the field reaches (not at all with a caption length of 0).
constexpr Field kButtonResourceFields[] = {
    {"resource_number_normal", MORVANE_MEMBER(Button, resource_number_normal), u8_at(33)},
    {"resource_number_selected", MORVANE_MEMBER(Button, resource_number_selected), u8_at(34)},
};

using Line = morvane_hid_feature_region_line;
constexpr Field kLineFields[] = {
    {"reserved_1", MORVANE_MEMBER(Line, reserved_1), u8_at(29)},
    {"line_width", MORVANE_MEMBER(Line, line_width), u8_at(30)},
    {"reserved_2", MORVANE_MEMBER(Line, reserved_2), u8_at(31)},
    {"reserved_3", MORVANE_MEMBER(Line, reserved_3), u8_at(32)},
};

using Graphic = morvane_hid_feature_region_graphic;
// Both justifications share byte 31, four bits each.
constexpr Field kGraphicFields[] = {
    {"reserved_1", MORVANE_MEMBER(Graphic, reserved_1), u8_at(29)},
    {"graphic_number", MORVANE_MEMBER(Graphic, graphic_number), u8_at(30)},
    {"horizontal_justification", MORVANE_MEMBER(Graphic, horizontal_justification),
     bits_at(31, 0, 4)},
    {"vertical_justification", MORVANE_MEMBER(Graphic, vertical_justification), bits_at(31, 4, 4)},
    {"reserved_2", MORVANE_MEMBER(Graphic, reserved_2), u8_at(32)},
};

using Text = morvane_hid_feature_region_text;
constexpr Field kTextFields[] = {
    {"reserved_1", MORVANE_MEMBER(Text, reserved_1), u8_at(29)},
    {"resource_number", MORVANE_MEMBER(Text, resource_number), u8_at(30)},
    {"font_number", MORVANE_MEMBER(Text, font_number), u8_at(31)},
    {"horizontal_justification", MORVANE_MEMBER(Text, horizontal_justification), bits_at(32, 0, 4)},
    {"vertical_justification", MORVANE_MEMBER(Text, vertical_justification), bits_at(32, 4, 4)},
};

// An unknown type gets an empty table, so only the common fields are decoded or encoded for it and
// bytes 29 to 32 are left untouched.
std::span<const Field> type_fields(morvane_region_type type) {
    switch (type) {
        case MORVANE_REGION_TYPE_CONTAINER:
            return kContainerFields;
        case MORVANE_REGION_TYPE_BUTTON:
            return kButtonFields;
        case MORVANE_REGION_TYPE_LINE:
            return kLineFields;
        case MORVANE_REGION_TYPE_GRAPHIC:
            return kGraphicFields;
        case MORVANE_REGION_TYPE_TEXT:
            return kTextFields;
        default:
            return {};
    }
}

// A field fits when its last byte lies below length: a two-byte field at offset 19 needs a length
// of at least 21.
bool inside(const Field &field, size_t length) {
    return static_cast<size_t>(field.wire.offset) + field.wire.width <= length;
}

// Fields reaching past `limit` (at most the report's length) are left out,
// in both directions.
void decode_inside(std::span<const Field> fields, std::span<const uint8_t> report, void *region,
                   size_t limit = SIZE_MAX) {
    // Each field is passed on its own as a one-element span, so a field past the limit is skipped
    // without dropping the fields that still fit.
    for (const Field &field : fields)
        if (inside(field, std::min(limit, report.size())))
            report::decode(std::span(&field, 1), report.data(), region);
}

void encode_inside(std::span<const Field> fields, const void *region, std::span<uint8_t> report,
                   size_t limit = SIZE_MAX) {
    for (const Field &field : fields)
        if (inside(field, std::min(limit, report.size())))
            report::encode(std::span(&field, 1), region, report.data());
}

// Size of the caption member; decoding keeps one byte of it for the terminator, while encoding may
// use all of it.
constexpr size_t kCaptionMember = sizeof(morvane_hid_feature_region_button{}.caption);

// The caption field: C bytes from offset 33, as far as the report reaches.
size_t caption_field(std::span<const uint8_t> report, uint8_t caption_length) {
    // A report of 33 bytes or fewer has no caption bytes at all.
    if (report.size() <= kCaptionOffset)
        return 0;
    // With C = 20 and a 54-byte report the field is min(20, 21) = 20 bytes; a report cut to 40
    // bytes gives 7.
    return std::min<size_t>(caption_length, report.size() - kCaptionOffset);
}

// Such a button carries its two resource numbers in the caption field instead of text, so decoding
// and encoding handle one or the other, never both.
bool is_resource_button(const morvane_hid_feature_region &region) {
    return region.common.region_type == MORVANE_REGION_TYPE_BUTTON &&
           region.button.use_resource != 0;
}

}  // namespace

void decode_device_region(std::span<const uint8_t> report, uint8_t caption_length,
                          morvane_hid_feature_region *region) {
    // The whole union is cleared, not just the common part, so the views of other types read back
    // as zero.
    std::memset(static_cast<void *>(region), 0, sizeof *region);  // every view
    decode_inside(kCommonFields, report, region);
    // The type table can only be chosen after the common fields, since region_type is one of them.
    decode_inside(type_fields(region->common.region_type), report, region);
    if (is_resource_button(*region)) {
        // The limit 33 + C keeps the numbers inside the caption field: C = 0 reads neither, C = 1
        // reads only the normal number at byte 33, and C = 2 or more reads both.
        decode_inside(kButtonResourceFields, report, region, kCaptionOffset + caption_length);
    } else if (region->common.region_type == MORVANE_REGION_TYPE_BUTTON) {
        // Capped one byte below the member so the terminator always fits; with C = 150 and a
        // 100-byte member, 99 bytes are copied.
        const size_t length = std::min(caption_field(report, caption_length), kCaptionMember - 1);
        std::memcpy(region->button.caption, report.data() + kCaptionOffset, length);
        region->button.caption[length] = '\0';
    }
    // Set last and without condition, so even a short report, or one whose byte 0 differs, comes
    // back marked as 152.
    region->common.report_id = kDeviceRegionReport;
}

void encode_device_region(const morvane_hid_feature_region &region, uint8_t caption_length,
                          std::span<uint8_t> report) {
    // An empty span has no room even for the id byte, so nothing is written.
    if (report.empty())
        return;
    report[0] = kDeviceRegionReport;
    // Fields are written into a report the caller has zeroed; bytes that no field covers are not
    // touched.
    encode_inside(kCommonFields, &region, report);
    encode_inside(type_fields(region.common.region_type), &region, report);
    if (is_resource_button(region)) {
        // Same 33 + C limit as decoding, so the resource numbers never spill past the caption
        // field into the byte after it.
        encode_inside(kButtonResourceFields, &region, report, kCaptionOffset + caption_length);
    } else if (region.common.region_type == MORVANE_REGION_TYPE_BUTTON) {
        // Copies min(field, member) bytes as they stand, with the terminator only if it falls
        // inside them; no terminator is added, and the byte after the field keeps the zero the
        // caller gave it.
        const size_t length = std::min(caption_field(report, caption_length), kCaptionMember);
        std::memcpy(report.data() + kCaptionOffset, region.button.caption, length);
    }
}

}  // namespace morvane::content
