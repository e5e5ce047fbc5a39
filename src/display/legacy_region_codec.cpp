// Field tables of the legacy region record and the caption handling.
#include "display/legacy_region_codec.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "reports/report_layout.h"

namespace morvane::regions {

namespace {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::le16_at;
using report::le32_at;
using report::u8_at;

using Common = morvane_device_region_common;
// Bytes 0-23 of every record. Byte 2 carries five flags in bits 0-4, the rectangle is
// little-endian in the wire order x1, x2, y1, y2, and the two colours are four bytes each in red,
// green, blue, alpha order.
constexpr Field kCommonFields[] = {
    {"region_number", MORVANE_MEMBER(Common, region_number), u8_at(0)},
    {"region_type", MORVANE_MEMBER(Common, region_type), u8_at(1)},
    {"accept_touch", MORVANE_MEMBER(Common, accept_touch), flag_at(2, 0)},
    {"decode", MORVANE_MEMBER(Common, decode), flag_at(2, 1)},
    {"visible", MORVANE_MEMBER(Common, visible), flag_at(2, 2)},
    {"in_use", MORVANE_MEMBER(Common, in_use), flag_at(2, 3)},
    {"has_frame", MORVANE_MEMBER(Common, has_frame), flag_at(2, 4)},
    {"reserved_1", MORVANE_MEMBER(Common, reserved_1), u8_at(3)},
    {"reserved_2", MORVANE_MEMBER(Common, reserved_2), le32_at(4)},
    {"x1", MORVANE_MEMBER(Common, x1), le16_at(8)},
    {"x2", MORVANE_MEMBER(Common, x2), le16_at(10)},
    {"y1", MORVANE_MEMBER(Common, y1), le16_at(12)},
    {"y2", MORVANE_MEMBER(Common, y2), le16_at(14)},
    {"foreground red", MORVANE_MEMBER(Common, color_foreground.red), u8_at(16)},
    {"foreground green", MORVANE_MEMBER(Common, color_foreground.green), u8_at(17)},
    {"foreground blue", MORVANE_MEMBER(Common, color_foreground.blue), u8_at(18)},
    {"foreground alpha", MORVANE_MEMBER(Common, color_foreground.alpha), u8_at(19)},
    {"background red", MORVANE_MEMBER(Common, color_background.red), u8_at(20)},
    {"background green", MORVANE_MEMBER(Common, color_background.green), u8_at(21)},
    {"background blue", MORVANE_MEMBER(Common, color_background.blue), u8_at(22)},
    {"background alpha", MORVANE_MEMBER(Common, color_background.alpha), u8_at(23)},
};

// Each type-specific part has a decode table and a send table; they differ
// only in the reserved value at bytes 26-27, read as 16 bits but sent as
// its low byte.
using Container = morvane_device_region_container;
constexpr Field kContainerRead[] = {
    {"ink_enable", MORVANE_MEMBER(Container, ink_enable), flag_at(24, 0)},
    {"reserved_1", MORVANE_MEMBER(Container, reserved_1), bits_at(24, 1, 2)},
    {"reserved_2", MORVANE_MEMBER(Container, reserved_2), u8_at(25)},
    {"reserved_3", MORVANE_MEMBER(Container, reserved_3), le16_at(26)},
};
// Reuses the first three read entries, so only the reserved entry differs between the two tables.
constexpr Field kContainerSend[] = {
    kContainerRead[0],
    kContainerRead[1],
    kContainerRead[2],
    {"reserved_3", MORVANE_MEMBER(Container, reserved_3), u8_at(26)},
};

using Button = morvane_device_region_button;
constexpr Field kButtonRead[] = {
    {"parent", MORVANE_MEMBER(Button, parent), u8_at(24)},
    {"enable", MORVANE_MEMBER(Button, enable), flag_at(25, 0)},
    {"highlight_on_select", MORVANE_MEMBER(Button, highlight_on_select), flag_at(25, 1)},
    {"clear_on_select", MORVANE_MEMBER(Button, clear_on_select), flag_at(25, 2)},
    {"reserved", MORVANE_MEMBER(Button, reserved), le16_at(26)},
};
constexpr Field kButtonSend[] = {
    kButtonRead[0],
    kButtonRead[1],
    kButtonRead[2],
    kButtonRead[3],
    {"reserved", MORVANE_MEMBER(Button, reserved), u8_at(26)},
};

using Line = morvane_device_region_line;
constexpr Field kLineRead[] = {
    {"parent", MORVANE_MEMBER(Line, parent), u8_at(24)},
    {"width", MORVANE_MEMBER(Line, width), u8_at(25)},
    {"reserved", MORVANE_MEMBER(Line, reserved), le16_at(26)},
};
constexpr Field kLineSend[] = {
    kLineRead[0],
    kLineRead[1],
    {"reserved", MORVANE_MEMBER(Line, reserved), u8_at(26)},
};

struct TypeFields {
    std::span<const Field> read;
    std::span<const Field> send;
};

// Chooses the table pair by region type; an unknown type gets empty spans, so only the common part
// is decoded or encoded.
TypeFields type_fields(morvane_region_type type) {
    switch (type) {
        case MORVANE_REGION_TYPE_CONTAINER:
            return {kContainerRead, kContainerSend};
        case MORVANE_REGION_TYPE_BUTTON:
            return {kButtonRead, kButtonSend};
        case MORVANE_REGION_TYPE_LINE:
            return {kLineRead, kLineSend};
        default:
            return {};
    }
}

// Size of the button caption array; decoding keeps its last byte for the terminator.
constexpr size_t kCaptionMember = sizeof(morvane_device_region_button{}.caption);

}  // namespace

// The common part is decoded first because its region_type picks the type-specific table that
// follows.
void decode_region(const uint8_t *wire, uint8_t caption_length,
                   morvane_device_region_info *region) {
    std::memset(region, 0, sizeof *region);  // every view, not only the first member
    report::decode(kCommonFields, wire, region);
    report::decode(type_fields(region->common.region_type).read, wire, region);
    if (region->common.region_type == MORVANE_REGION_TYPE_BUTTON) {
        // Copies caption_length bytes but no more than the member less one, e.g. caption_length 20
        // fills caption[0..19] and sets caption[20] to 0.
        const size_t length = std::min<size_t>(caption_length, kCaptionMember - 1);
        std::memcpy(region->button.caption, wire + kCaptionOffset, length);
        region->button.caption[length] = '\0';
    }
}

// Writes no caption terminator: the text length is found with strnlen bounded by the member, then
// cut to caption_length, and wire bytes beyond it keep the caller's zeros.
void encode_region(const morvane_device_region_info &region, uint8_t caption_length,
                   uint8_t *wire) {
    report::encode(kCommonFields, &region, wire);
    report::encode(type_fields(region.common.region_type).send, &region, wire);
    if (region.common.region_type == MORVANE_REGION_TYPE_BUTTON) {
        const size_t text = strnlen(region.button.caption, kCaptionMember);
        std::memcpy(wire + kCaptionOffset, region.button.caption,
                    std::min<size_t>(text, caption_length));
    }
}

}  // namespace morvane::regions

// Byte 0 is the report id, so record slot starts at 1 + slot * stride; with caption length 16 the
// stride is 45 and slot 2 starts at byte 91.
extern "C" void morvane_parse_regions(const uint8_t *buffer, morvane_device_region_info *regions,
                                      uint8_t region_count, uint8_t caption_length) {
    const size_t stride = morvane::regions::record_length(caption_length);
    for (size_t slot = 0; slot < region_count; ++slot)
        morvane::regions::decode_region(buffer + 1 + slot * stride, caption_length, &regions[slot]);
}
