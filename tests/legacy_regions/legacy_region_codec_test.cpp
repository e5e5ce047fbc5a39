// The legacy region record on byte buffers: decoding each type, encoding
// with flags, masks and the reserved low byte, and caption bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/legacy_region_codec.h"
#include "region_test_support.h"

namespace {

using namespace morvane::regions;
using namespace morvane::regions::testing;

// Decodes one record from the start of the buffer into a zeroed struct. Any field the decoder
// leaves untouched therefore reads 0, which OtherTypesCarryTheCommonPartOnly relies on.
morvane_device_region_info decoded(const std::vector<uint8_t> &bytes, uint8_t caption = kCaption) {
    morvane_device_region_info region = zeroed();
    decode_region(bytes.data(), caption, &region);
    return region;
}

// Checks the common part that record_bytes writes into every record; only the region number
// differs between records. x1 of 266 with x2 of 239 shows that coordinates are copied without
// being put in order.
void expect_common(const morvane_device_region_common &c, uint8_t number) {
    EXPECT_EQ(c.region_number, number);
    EXPECT_EQ(c.accept_touch, 1);
    EXPECT_EQ(c.decode, 1);
    EXPECT_EQ(c.visible, 1);
    EXPECT_EQ(c.in_use, 1);
    EXPECT_EQ(c.has_frame, 1);
    EXPECT_EQ(c.reserved_1, 0x7E);
    EXPECT_EQ(c.reserved_2, 0x01020304u);
    EXPECT_EQ(c.x1, 266);
    EXPECT_EQ(c.x2, 239);
    EXPECT_EQ(c.y1, 5);
    EXPECT_EQ(c.y2, 63);
    // Wire order red, green, blue, alpha.
    EXPECT_EQ(c.color_foreground.red, 0x11);
    EXPECT_EQ(c.color_foreground.green, 0x12);
    EXPECT_EQ(c.color_foreground.blue, 0x13);
    EXPECT_EQ(c.color_foreground.alpha, 0x14);
    EXPECT_EQ(c.color_background.red, 0x21);
    EXPECT_EQ(c.color_background.green, 0x22);
    EXPECT_EQ(c.color_background.blue, 0x23);
    EXPECT_EQ(c.color_background.alpha, 0x24);
}

// The length is 28 fixed bytes plus the caption length plus one terminator byte: 20 gives 49, 0
// gives 29 and 255 gives 284.
TEST(LegacyRegionCodec, RecordLengthFollowsTheCaptionLength) {
    EXPECT_EQ(record_length(20), 49u);
    EXPECT_EQ(record_length(0), 29u);
    EXPECT_EQ(record_length(255), 284u);
}

// Brace initialisation fills members in declaration order, so 1, 2, 3, 4 land in alpha, blue,
// green and red, the reverse of the wire order.
TEST(LegacyRegionCodec, ColourMembersAreInAlphaBlueGreenRedOrder) {
    morvane_color colour{1, 2, 3, 4};
    EXPECT_EQ(colour.alpha, 1);
    EXPECT_EQ(colour.blue, 2);
    EXPECT_EQ(colour.green, 3);
    EXPECT_EQ(colour.red, 4);
}

TEST(LegacyRegionCodec, DecodesAContainer) {
    std::vector<uint8_t> bytes = record_bytes(1, MORVANE_REGION_TYPE_CONTAINER);
    // 0xFD is 1111 1101 in binary: bit 0 gives ink_enable 1, and bits 1 and 2 (binary 10) give
    // reserved_1 2. Bytes 26 and 27 are read little-endian as 0x1234.
    bytes[24] = 0xFD;  // ink enable, reserved_1 = 2 (bits 1-2), bits above ignored
    bytes[25] = 0x99;
    bytes[26] = 0x34;
    bytes[27] = 0x12;
    bytes[28] = 'x';  // no caption for a container
    const morvane_device_region_info region = decoded(bytes);
    EXPECT_EQ(region.common.region_type, MORVANE_REGION_TYPE_CONTAINER);
    expect_common(region.common, 1);
    EXPECT_EQ(region.container.ink_enable, 1);
    EXPECT_EQ(region.container.reserved_1, 2);
    EXPECT_EQ(region.container.reserved_2, 0x99);
    EXPECT_EQ(region.container.reserved_3, 0x1234);
}

TEST(LegacyRegionCodec, DecodesAButton) {
    std::vector<uint8_t> bytes = record_bytes(2, MORVANE_REGION_TYPE_BUTTON);
    bytes[24] = 7;     // parent
    // 0xFA is 1111 1010 in binary: bit 0 gives enable 0, bit 1 gives highlight_on_select 1 and bit
    // 2 gives clear_on_select 0. Bytes 0xCD and 0xAB are read little-endian as reserved 0xABCD.
    bytes[25] = 0xFA;  // enable 0, highlight 1, clear 0; bits above ignored
    bytes[26] = 0xCD;
    bytes[27] = 0xAB;
    const std::string caption = "Sign here";
    std::copy(caption.begin(), caption.end(), bytes.begin() + 28);
    const morvane_device_region_info region = decoded(bytes);
    expect_common(region.common, 2);
    EXPECT_EQ(region.button.parent, 7);
    EXPECT_EQ(region.button.enable, 0);
    EXPECT_EQ(region.button.highlight_on_select, 1);
    EXPECT_EQ(region.button.clear_on_select, 0);
    EXPECT_EQ(region.button.reserved, 0xABCD);
    EXPECT_STREQ(region.button.caption, "Sign here");
}

TEST(LegacyRegionCodec, DecodesALine) {
    std::vector<uint8_t> bytes = record_bytes(3, MORVANE_REGION_TYPE_LINE);
    // Line layout: byte 24 is the parent, byte 25 the width, and bytes 26 and 27 a little-endian
    // reserved word, which here is 0x0102.
    bytes[24] = 1;
    bytes[25] = 3;
    bytes[26] = 0x02;
    bytes[27] = 0x01;
    bytes[28] = 'x';
    const morvane_device_region_info region = decoded(bytes);
    expect_common(region.common, 3);
    EXPECT_EQ(region.line.parent, 1);
    EXPECT_EQ(region.line.width, 3);
    EXPECT_EQ(region.line.reserved, 0x0102);
}

TEST(LegacyRegionCodec, OtherTypesCarryTheCommonPartOnly) {
    for (uint8_t type : {uint8_t{3}, uint8_t{4}, uint8_t{9}, uint8_t{255}}) {
        std::vector<uint8_t> bytes = record_bytes(4, type);
        // Filling every byte from 24 on with 0xA5 makes any type-specific decoding show up as a
        // nonzero byte in the check below.
        for (size_t i = 24; i < bytes.size(); ++i) bytes[i] = 0xA5;
        const morvane_device_region_info region = decoded(bytes);
        EXPECT_EQ(static_cast<int>(region.common.region_type), type);
        expect_common(region.common, 4);
        // Nothing after the common part: every byte of the widest view is 0.
        const auto *raw = reinterpret_cast<const uint8_t *>(&region);
        // The scan relies on decoded() starting from a zeroed struct, so the decoder must write
        // nothing past the common part.
        for (size_t i = sizeof(morvane_device_region_common); i < sizeof region; ++i)
            ASSERT_EQ(raw[i], 0) << "type " << int(type) << " byte " << i;
    }
}

TEST(LegacyRegionCodec, CaptionIsBoundedByThePadAndTheMember) {
    struct Case {
        uint8_t caption_length;
        size_t expected_length;
    };
    // Exactly C bytes without terminator; C above the member's 99 characters.
    const Case cases[] = {{20, 20}, {99, 99}, {120, 99}, {255, 99}, {0, 0}};
    // With a caption length of 120, 99 characters are kept, because the member holds 99 characters
    // and a terminator. The 'Z' just past the caption checks that the decoder reads exactly the
    // pad's caption length.
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes =
            record_bytes(1, MORVANE_REGION_TYPE_BUTTON, record_length(c.caption_length));
        for (size_t i = 0; i < c.caption_length; ++i) bytes[28 + i] = 'a' + i % 26;
        bytes[28 + c.caption_length] = 'Z';  // the byte after the caption is not read
        const morvane_device_region_info region = decoded(bytes, c.caption_length);
        EXPECT_EQ(std::string(region.button.caption).size(), c.expected_length)
            << "caption length " << int(c.caption_length);
    }
}

TEST(LegacyRegionCodec, ParsesTableSlotsEveryRecordLength) {
    // One leading byte, then three records, with slot k starting at 1 + k * kRecord. The check at
    // byte 50 pins kRecord to 49, so slot 1 starts at byte 50 and holds region number 2.
    std::vector<uint8_t> buffer(1 + 3 * kRecord, 0);
    buffer[0] = 110;
    const uint8_t types[] = {MORVANE_REGION_TYPE_CONTAINER, MORVANE_REGION_TYPE_BUTTON,
                             MORVANE_REGION_TYPE_TEXT};
    for (uint8_t slot = 0; slot < 3; ++slot) {
        const std::vector<uint8_t> record = record_bytes(slot + 1, types[slot]);
        std::copy(record.begin(), record.end(), buffer.begin() + 1 + slot * kRecord);
    }
    EXPECT_EQ(buffer[50], 2);  // slot 2 starts at byte 50
    std::vector<morvane_device_region_info> table(3, zeroed());
    // The parser starts reading records after byte 0, so the 110 written there never reaches any
    // slot.
    morvane_parse_regions(buffer.data(), table.data(), 3, kCaption);
    for (uint8_t slot = 0; slot < 3; ++slot) {
        expect_common(table[slot].common, slot + 1);
        EXPECT_EQ(table[slot].common.region_type, types[slot]);
    }
}

std::vector<uint8_t> encoded(const morvane_device_region_info &region, uint8_t caption = kCaption) {
    // The buffer is zeroed and sized by record_length, so any byte the encoder skips stays 0.
    std::vector<uint8_t> wire(record_length(caption), 0);
    encode_region(region, caption, wire.data());
    return wire;
}

TEST(LegacyRegionCodec, EncodesTheCommonPartWithFlagsAsBits) {
    morvane_device_region_info region = button(2, "OK");
    region.common.accept_touch = 5;  // any nonzero value is 1
    region.common.decode = 0;
    region.common.has_frame = 0x80;
    region.common.reserved_1 = 0x42;
    region.common.reserved_2 = 0xA1B2C3D4u;
    const std::vector<uint8_t> wire = encoded(region);
    const std::vector<uint8_t> head(wire.begin(), wire.begin() + 24);
    // Worked example: 0x1D has bit 1 clear because decode is 0, while accept_touch 5 and has_frame
    // 0x80 still set single bits. reserved_2 goes out little-endian as D4 C3 B2 A1, and each
    // coordinate as a 16-bit little-endian pair.
    EXPECT_EQ(head, (std::vector<uint8_t>{2,    1,    0x1D, 0x42, 0xD4, 0xC3, 0xB2, 0xA1,
                                          100,  0,    140,  0,    48,   0,    63,   0,
                                          0x30, 0x20, 0x10, 0xFF, 0xEE, 0xDD, 0xCC, 0x80}));
}

TEST(LegacyRegionCodec, EncodesTypeSpecificBytes) {
    morvane_device_region_info container = zeroed();
    container.common.region_type = MORVANE_REGION_TYPE_CONTAINER;
    // Container byte 24 is ink 1 plus reserved_1 capped to 3 and shifted to bits 1 and 2, giving
    // 0x07. Line reserved 0xBEEF goes out as 0xEF, 0x00. Button flags are enable 0, highlight 1
    // (bit 1) and clear 1 (bit 2), giving 0x06.
    container.container.ink_enable = 2;     // flag: 1
    container.container.reserved_1 = 0xFF;  // two bits: 3
    container.container.reserved_2 = 0x5A;
    container.container.reserved_3 = 0x1234;

    morvane_device_region_info line = zeroed();
    line.common.region_type = MORVANE_REGION_TYPE_LINE;
    line.line.parent = 9;
    line.line.width = 4;
    line.line.reserved = 0xBEEF;

    morvane_device_region_info pressed = button(3, "");
    pressed.button.parent = 1;
    pressed.button.enable = 0;
    pressed.button.highlight_on_select = 7;
    pressed.button.clear_on_select = 1;
    pressed.button.reserved = 0x0102;

    morvane_device_region_info graphic = zeroed();
    graphic.common.region_type = MORVANE_REGION_TYPE_GRAPHIC;
    graphic.button.parent = 9;  // other types send nothing after the common part
    graphic.button.reserved = 0xFFFF;
    std::strcpy(graphic.button.caption, "ignored");

    struct Case {
        const char *name;
        morvane_device_region_info region;
        std::vector<uint8_t> bytes_24_to_27;
    };
    // The 16-bit reserved value goes out as its low byte and a 0.
    const Case cases[] = {
        {"container", container, {0x07, 0x5A, 0x34, 0x00}},
        {"line", line, {9, 4, 0xEF, 0x00}},
        {"button", pressed, {1, 0x06, 0x02, 0x00}},
        {"graphic", graphic, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> wire = encoded(c.region);
        EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 24, wire.begin() + 28), c.bytes_24_to_27)
            << c.name;
        // Every case has an empty caption area of C+1 zero bytes: containers, lines and graphics
        // send no caption, and the button's caption is empty.
        EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 28, wire.end()),
                  std::vector<uint8_t>(kCaption + 1, 0))
            << c.name;
    }
}

TEST(LegacyRegionCodec, EncodesCaptionsCutToThePadLength) {
    struct Case {
        std::string caption;
        uint8_t caption_length;
        size_t sent;
    };
    // A 20-character caption with a pad length of 20 fills all 20 bytes, and only the buffer's
    // extra final byte stays 0. A 45-character caption is cut to 20, and 99 characters under a
    // length of 120 are followed by zeros.
    const Case cases[] = {
        {"OK", 20, 2},
        {std::string(19, 'c'), 20, 19},
        {std::string(20, 'c'), 20, 20},  // no room for the terminator
        {std::string(45, 'c'), 20, 20},
        {std::string(99, 'c'), 120, 99},
    };
    for (const Case &c : cases) {
        const morvane_device_region_info region = button(1, c.caption.c_str());
        const std::vector<uint8_t> wire = encoded(region, c.caption_length);
        std::vector<uint8_t> expected(c.caption_length + 1, 0);
        std::fill_n(expected.begin(), c.sent, 'c');
        if (c.caption == "OK")
            expected[0] = 'O', expected[1] = 'K';
        EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 28, wire.end()), expected)
            << c.caption.size() << " characters, caption length " << int(c.caption_length);
    }
}

// The member is 100 bytes long. Even with a pad caption length of 255, only those 100 bytes are
// copied, and byte 128 stays 0.
TEST(LegacyRegionCodec, UnterminatedCaptionNeverReadsPastTheMember) {
    morvane_device_region_info region = button(1, "");
    std::memset(region.button.caption, 'q', sizeof region.button.caption);
    const std::vector<uint8_t> wire = encoded(region, 255);
    EXPECT_EQ(std::count(wire.begin() + 28, wire.end(), 'q'), 100);
    EXPECT_EQ(wire[28 + 100], 0);
}

// Each region is encoded and decoded again, then compared with the original by the same() helper,
// covering a container, a button and a line.
TEST(LegacyRegionCodec, RoundTripKeepsEveryType) {
    morvane_device_region_info container = zeroed();
    container.common.region_number = 1;
    container.common.region_type = MORVANE_REGION_TYPE_CONTAINER;
    container.common.in_use = 1;
    container.common.color_foreground = rgba(1, 2, 3, 4);
    container.container.ink_enable = 1;
    container.container.reserved_1 = 2;
    container.container.reserved_3 = 0x77;
    morvane_device_region_info line = zeroed();
    line.common.region_number = 3;
    line.common.region_type = MORVANE_REGION_TYPE_LINE;
    line.line.width = 2;
    for (const morvane_device_region_info &region : {container, button(2, "Cancel"), line}) {
        const morvane_device_region_info back = decoded(encoded(region));
        EXPECT_TRUE(same(back, region)) << "type " << int(region.common.region_type);
    }
}

}  // namespace
