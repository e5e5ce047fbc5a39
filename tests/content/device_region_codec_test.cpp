// The device-region report (152) per region type, for caption lengths 20,
// 0 and 1: the bytes a record encodes to and the record they decode back
// to. Reports live in vectors of exactly the report's length, so a codec
// that touched a byte past the report would show under the address
// sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/device_regions.h"

namespace {

using morvane::content::decode_device_region;
using morvane::content::device_region_length;
using morvane::content::encode_device_region;

using Bytes = std::vector<uint8_t>;
using Overrides = std::map<size_t, uint8_t>;

// Starts value-initialised so any member not set here is zero.
morvane_color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    morvane_color c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    return c;
}

// Every common member set to a value of its own.
morvane_hid_feature_region common_region(morvane_region_type type) {
    // Zeroed first so padding and the union's unused bytes are zero before memcmp compares whole
    // records.
    morvane_hid_feature_region region;
    std::memset(&region, 0, sizeof region);
    morvane_hid_feature_region_common &c = region.common;
    c.region_index = 5;
    c.region_type = type;
    c.accepts_touch = 1;
    c.decode_region = 1;
    c.has_frame = 1;
    c.output_to_host = 1;
    // Each of the nine reserved bytes gets its own value, 0x31 to 0x39, which common_bytes expects
    // at offsets 4 to 12, so a swapped pair would show.
    uint8_t *reserved[] = {&c.reserved_1, &c.reserved_2, &c.reserved_3,
                           &c.reserved_4, &c.reserved_5, &c.reserved_6,
                           &c.reserved_7, &c.reserved_8, &c.reserved_9};
    for (size_t i = 0; i < 9; ++i) *reserved[i] = static_cast<uint8_t>(0x31 + i);
    // Coordinates go out low byte first, so x1 0x0102 is sent as 02 01.
    c.x1 = 0x0102;
    c.x2 = 0x00EF;
    c.y1 = 0x0005;
    c.y2 = 0x003F;
    c.foreground_color = rgba(0x11, 0x12, 0x13, 0x14);
    c.background_color = rgba(0x21, 0x22, 0x23, 0x24);
    return region;
}

// The bytes the common members above give (offsets 0 to 28).
Bytes common_bytes(uint8_t caption_length, uint8_t type) {
    // Sized exactly to the report and zero-filled, so any offset no case overrides must encode as
    // 0.
    Bytes b(device_region_length(caption_length), 0);
    b[0] = 152;
    b[1] = 5;
    b[2] = type;
    b[3] = 0x47;  // bits 0, 1, 2 and 6
    for (size_t i = 0; i < 9; ++i) b[4 + i] = static_cast<uint8_t>(0x31 + i);
    // Offsets 13 to 28: x1, x2, y1 and y2 as little-endian 16-bit values, then foreground and
    // background red, green, blue, alpha.
    const uint8_t rest[] = {0x02, 0x01, 0xEF, 0x00, 0x05, 0x00, 0x3F, 0x00,
                            0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
    std::memcpy(b.data() + 13, rest, sizeof rest);
    return b;
}

// Sixteen characters: a caption length of 20 leaves zero bytes after the text, while 0 and 1 cut
// it.
constexpr char kCaption[] = "Sign here please";

// Encodes as 1, 3, 7, 8 at offsets 29 to 32.
morvane_hid_feature_region container() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_CONTAINER);
    r.container.ink_enabled = 1;
    r.container.ink_width = 3;
    r.container.reserved_1 = 7;
    r.container.reserved_2 = 8;
    return r;
}
// The three flags give 0x0B at offset 29, the reserved bytes 0x41 to 0x43 follow at 30 to 32, and
// the caption starts at 33.
morvane_hid_feature_region caption_button() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_BUTTON);
    r.button.enabled = 1;
    r.button.highlight_on_select = 1;
    r.button.confirm_on_select = 1;
    r.button.reserved_1 = 0x41;
    r.button.reserved_2 = 0x42;
    r.button.reserved_3 = 0x43;
    std::strcpy(r.button.caption, kCaption);
    return r;
}
// enabled and use_resource give 0x11 at offset 29; the two resource numbers go out at offsets 33
// and 34, in the caption field.
morvane_hid_feature_region resource_button() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_BUTTON);
    r.button.enabled = 1;
    r.button.use_resource = 1;
    r.button.resource_number_normal = 6;
    r.button.resource_number_selected = 7;
    return r;
}
// Encodes as 1, 4, 2, 3 at offsets 29 to 32.
morvane_hid_feature_region line() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_LINE);
    r.line.reserved_1 = 1;
    r.line.line_width = 4;
    r.line.reserved_2 = 2;
    r.line.reserved_3 = 3;
    return r;
}
// The two justifications share offset 31, which encodes as 0x18.
morvane_hid_feature_region graphic() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_GRAPHIC);
    r.graphic.reserved_1 = 1;
    r.graphic.graphic_number = 9;
    r.graphic.horizontal_justification = MORVANE_JUSTIFICATION_CENTER;
    r.graphic.vertical_justification = MORVANE_JUSTIFICATION_BOTTOM;
    r.graphic.reserved_2 = 2;
    return r;
}
// The two justifications share offset 32, which encodes as 0x81.
morvane_hid_feature_region text() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_TEXT);
    r.text.reserved_1 = 1;
    r.text.resource_number = 2;
    r.text.font_number = 3;
    r.text.horizontal_justification = MORVANE_JUSTIFICATION_RIGHT;
    r.text.vertical_justification = MORVANE_JUSTIFICATION_CENTER;
    return r;
}
// Its type_bytes are empty and its decoded record lacks this flag, so encoding and decoding both
// drop it.
morvane_hid_feature_region null_type() {
    morvane_hid_feature_region r = common_region(MORVANE_REGION_TYPE_NULL);
    r.container.ink_enabled = 1;  // not carried by a region of another type
    return r;
}

// Offsets 29 to 32 hold the flags and reserved bytes, then the caption characters from 33, as many
// as the length allows up to the 16 of kCaption: none for 0, "S" for 1.
Overrides caption_bytes(uint8_t caption_length) {
    Overrides o{{29, 0x0B}, {30, 0x41}, {31, 0x42}, {32, 0x43}};
    for (size_t i = 0; i < caption_length && i < sizeof kCaption - 1; ++i)
        o[33 + i] = static_cast<uint8_t>(kCaption[i]);
    return o;
}

// What decoding the encoded report gives back.
morvane_hid_feature_region decoded_caption_button(uint8_t caption_length) {
    // Decoding keeps only the first caption_length characters, zero after them; for 0 the caption
    // is empty.
    morvane_hid_feature_region r = caption_button();
    std::memset(r.button.caption, 0, sizeof r.button.caption);
    std::strncpy(r.button.caption, kCaption, caption_length);
    return r;
}
morvane_hid_feature_region decoded_resource_button(uint8_t caption_length) {
    // Length 0 loses both numbers, length 1 keeps only resource_number_normal, 20 keeps both.
    morvane_hid_feature_region r = resource_button();
    // The numbers travel in the caption field, as far as it reaches.
    if (caption_length < 2)
        r.button.resource_number_selected = 0;
    if (caption_length < 1)
        r.button.resource_number_normal = 0;
    return r;
}
morvane_hid_feature_region decoded_null_type() {
    return common_region(MORVANE_REGION_TYPE_NULL);
}

// One encode and decode case for one region type at one caption length.
struct Case {
    const char *name;
    uint8_t caption_length;
    morvane_hid_feature_region record;
    Overrides type_bytes;  // offsets from 29 on
    // The record decoding must give; the test puts report id 152 in before comparing.
    morvane_hid_feature_region decoded;
};

// Seven region types for each of the caption lengths 20, 0 and 1, 21 cases in all.
std::vector<Case> cases() {
    std::vector<Case> all;
    for (uint8_t c : {uint8_t{20}, uint8_t{0}, uint8_t{1}}) {
        all.push_back(
            {"container", c, container(), {{29, 1}, {30, 3}, {31, 7}, {32, 8}}, container()});
        all.push_back(
            {"caption_button", c, caption_button(), caption_bytes(c), decoded_caption_button(c)});
        // Offset 29 is always set; 33 and 34 only when the caption field reaches them.
        Overrides resources{{29, 0x11}};
        if (c >= 1)
            resources[33] = 6;
        if (c >= 2)
            resources[34] = 7;
        all.push_back(
            {"resource_button", c, resource_button(), resources, decoded_resource_button(c)});
        all.push_back({"line", c, line(), {{29, 1}, {30, 4}, {31, 2}, {32, 3}}, line()});
        all.push_back(
            {"graphic", c, graphic(), {{29, 1}, {30, 9}, {31, 0x18}, {32, 2}}, graphic()});
        all.push_back({"text", c, text(), {{29, 1}, {30, 2}, {31, 3}, {32, 0x81}}, text()});
        all.push_back({"other_type", c, null_type(), {}, decoded_null_type()});
    }
    return all;
}

// Plain codec tests: no pad or fixture, only byte vectors and records.
class DeviceRegionCodec : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceRegionCodec, EncodesTheTableAndDecodesItBack) {
    const Case &c = GetParam();
    // Expected bytes start from the common part, with the record's own type at offset 2.
    Bytes expected =
        common_bytes(c.caption_length, static_cast<uint8_t>(c.record.common.region_type));
    // at() throws for an offset past the report, so a case whose bytes fall outside the field
    // fails instead of writing past the vector.
    for (const auto &[offset, value] : c.type_bytes) expected.at(offset) = value;

    // Exactly the report's length, so any write beyond it is caught by the address sanitizer.
    Bytes report(device_region_length(c.caption_length), 0);
    encode_device_region(c.record, c.caption_length, report);
    EXPECT_EQ(report, expected);
    // The last byte follows the caption field: for length 20 it is byte 53 of 54.
    EXPECT_EQ(report.back(), 0) << "the byte after the caption field goes out as 0";

    // Not cleared beforehand, so the memcmp below only matches if decoding sets every byte,
    // padding and unused union bytes included.
    morvane_hid_feature_region decoded;
    decode_device_region(report, c.caption_length, &decoded);
    morvane_hid_feature_region want = c.decoded;
    // Built records carry report id 0 from their memset; decoding puts in 152.
    want.common.report_id = 152;
    EXPECT_EQ(std::memcmp(&decoded, &want, sizeof want), 0);
}

// Gives names such as caption_button_caption_20.
std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    return std::string(info.param.name) + "_caption_" + std::to_string(info.param.caption_length);
}

// Instantiates all 21 cases under their generated names.
INSTANTIATE_TEST_SUITE_P(PerTypeAndCaptionLength, DeviceRegionCodec, ::testing::ValuesIn(cases()),
                         case_name);

// 54 is the 33 bytes before the caption field, 20 caption bytes and one final byte.
TEST(DeviceRegionCodecEdges, ReportOfCaptionLength20Is54Bytes) {
    EXPECT_EQ(device_region_length(20), 54u);
}

// Bits other than the four flags in byte 3 must not change the record, and re-encoding sends only
// 0x47; byte 53 set to 0x99 is read past and sent again as 0.
TEST(DeviceRegionCodecEdges, DecodingIgnoresUnknownFlagBitsAndTheLastByte) {
    Bytes report = common_bytes(20, MORVANE_REGION_TYPE_CONTAINER);
    report[3] = 0xFF;
    report[53] = 0x99;
    morvane_hid_feature_region region;
    decode_device_region(report, 20, &region);
    EXPECT_EQ(region.common.accepts_touch, 1);
    EXPECT_EQ(region.common.decode_region, 1);
    EXPECT_EQ(region.common.has_frame, 1);
    EXPECT_EQ(region.common.output_to_host, 1);
    Bytes again(54, 0);
    encode_device_region(region, 20, again);
    EXPECT_EQ(again[3], 0x47);
    EXPECT_EQ(again[53], 0);
}

// A 120-byte field does not fit the caption member: the decoder keeps 99 characters and ends the
// string.
TEST(DeviceRegionCodecEdges, LongCaptionFieldIsCutTo99AndTerminated) {
    const uint8_t caption_length = 120;
    Bytes report = common_bytes(caption_length, MORVANE_REGION_TYPE_BUTTON);
    for (size_t i = 0; i < caption_length; ++i) report[33 + i] = 'A';
    morvane_hid_feature_region region;
    decode_device_region(report, caption_length, &region);
    EXPECT_EQ(std::string(region.button.caption), std::string(99, 'A'));
}

// With no terminator the encoder sends all 100 bytes of the member, offsets 33 to 132, and zeros
// from 133 to the end of the report.
TEST(DeviceRegionCodecEdges, CaptionIsSentBoundedByItsMember) {
    const uint8_t caption_length = 120;
    morvane_hid_feature_region region = caption_button();
    std::memset(region.button.caption, 'B', sizeof region.button.caption);  // no terminator
    Bytes report(device_region_length(caption_length), 0);
    encode_device_region(region, caption_length, report);
    EXPECT_EQ(Bytes(report.begin() + 33, report.begin() + 133), Bytes(100, 'B'));
    EXPECT_EQ(Bytes(report.begin() + 133, report.end()), Bytes(report.size() - 133, 0));
}

// A caption that fills the field exactly goes out with no terminator; the member is larger, so
// decoding still gives a terminated 20-character string.
TEST(DeviceRegionCodecEdges, CaptionOfExactlyCBytesIsSentWithoutTerminator) {
    morvane_hid_feature_region region = caption_button();
    std::memset(region.button.caption, 0, sizeof region.button.caption);
    std::memset(region.button.caption, 'C', 20);
    Bytes report(device_region_length(20), 0);
    encode_device_region(region, 20, report);
    EXPECT_EQ(Bytes(report.begin() + 33, report.begin() + 53), Bytes(20, 'C'));
    morvane_hid_feature_region decoded;
    decode_device_region(report, 20, &decoded);
    EXPECT_EQ(std::string(decoded.button.caption), std::string(20, 'C'));
}

}  // namespace
