// Decoding identity reports from byte buffers, without a pad.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/morvane-identity.h"
#include "reports/report_catalog.h"
#include "reports/report_layout.h"

namespace {

using morvane::report::decode;
namespace layouts = morvane::layouts;

// Each length includes the report id byte. For example, 2049 for report 26 is 1 id byte plus 2048
// table bytes, and 35 for report 27 is 1 plus 32 serial bytes plus 2 key bytes.
TEST(IdentityCodec, LayoutsCarryTheReportIdsAndLengths) {
    struct Case {
        const morvane::report::Layout &layout;
        uint8_t id;
        uint16_t length;
    };
    const Case cases[] = {
        {layouts::display_info, 100, 10},
        {layouts::capabilities, 11, 65},
        {layouts::version, 22, 9},
        {layouts::coordinate_range, 23, 9},
        {layouts::contact_count_maximum, 16, 2},
        {layouts::serial_number, 27, 35},
        {layouts::error_correction_table, 26, 2049},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.layout.report_id, c.id);
        EXPECT_EQ(c.layout.length, c.length) << "report " << int(c.id);
    }
}

// Little-endian pairs: 0x20, 0x03 gives 0x0320 = 800, and 0xE0, 0x01 gives 0x01E0 = 480. The other
// members are single bytes.
TEST(IdentityCodec, DisplayInfoIsLittleEndian) {
    const uint8_t wire[10] = {100, 0x20, 0x03, 0xE0, 0x01, 24, 53, 20, 7, 32};
    morvane_hid_feature_display_info info{};
    decode(layouts::display_info.fields, wire, &info);
    EXPECT_EQ(info.report_id, 100);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.color_depth, 24);
    EXPECT_EQ(info.text_width, 53);
    EXPECT_EQ(info.text_height, 20);
    EXPECT_EQ(info.region_count, 7);
    EXPECT_EQ(info.max_caption_length, 32);
}

// With wire[i] = i, each member's value shows the offsets it was read from. supported_reports
// comes from bytes 1 and 2 as 0x0201, display_width from bytes 9 and 10 as 0x0A09, and reserved_14
// from bytes 61 to 64, the last bytes of the report.
TEST(IdentityCodec, CapabilitiesPlaceEveryMember) {
    uint8_t wire[65] = {11};
    for (int i = 1; i < 65; ++i) wire[i] = static_cast<uint8_t>(i);
    wire[5] = 2;     // display_id
    wire[41] = 131;  // mag_reader_id
    morvane_hid_capabilities caps{};
    decode(layouts::capabilities.fields, wire, &caps);
    EXPECT_EQ(caps.supported_reports, 0x0201);
    EXPECT_EQ(caps.coordinate_modes, 3);
    EXPECT_EQ(caps.reserved1, 4);
    EXPECT_EQ(caps.display_id, MORVANE_DISPLAY_TYPE_240X64_1X5_GRAYSCALE);
    EXPECT_EQ(caps.brightness_levels, 6);
    EXPECT_EQ(caps.contrast_levels, 7);
    EXPECT_EQ(caps.color_depth, 8);
    EXPECT_EQ(caps.display_width, 0x0A09);
    EXPECT_EQ(caps.display_height, 0x0C0B);
    EXPECT_EQ(caps.digitizer_width, 0x0E0D);
    EXPECT_EQ(caps.digitizer_height, 0x100F);
    EXPECT_EQ(caps.coordinate_xmin, 0x1211);
    EXPECT_EQ(caps.coordinate_xmax, 0x1413);
    EXPECT_EQ(caps.coordinate_ymin, 0x1615);
    EXPECT_EQ(caps.coordinate_ymax, 0x1817);
    EXPECT_EQ(caps.calibration_xmin, 0x1A19);
    EXPECT_EQ(caps.calibration_xmax, 0x1C1B);
    EXPECT_EQ(caps.calibration_ymin, 0x1E1D);
    EXPECT_EQ(caps.calibration_ymax, 0x201F);
    EXPECT_EQ(caps.reserved_4, 0x24232221u);
    EXPECT_EQ(caps.reserved_5, 0x28272625u);
    EXPECT_EQ(caps.mag_reader_id, MORVANE_CARDREADER_INTERCHANGEABLE);
    EXPECT_EQ(caps.reserved_6, 42);
    EXPECT_EQ(caps.reserved_7, 0x2C2B);
    EXPECT_EQ(caps.supports_screens_resources, 45);
    EXPECT_EQ(caps.reserved_9, 46);
    // Bytes 47 and 48 give 0x302F. Its top bit is clear, so sign extension leaves it unchanged.
    EXPECT_EQ(caps.reserved_10, 0x302Fu);
    EXPECT_EQ(caps.reserved_11, 0x34333231u);
    EXPECT_EQ(caps.reserved_12, 0x38373635u);
    EXPECT_EQ(caps.reserved_13, 0x3C3B3A39u);
    EXPECT_EQ(caps.reserved_14, 0x403F3E3Du);
}

// reserved_10 is 16 bits on the wire but 32 bits in the record, and it is sign-extended. 0x8000
// becomes 0xFFFF8000, 0xFFFF becomes 0xFFFFFFFF, and 0x7FFF stays 0x00007FFF.
TEST(IdentityCodec, CapabilitiesReserved10IsSignExtended) {
    struct Case {
        uint8_t low, high;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00, 0x80, 0xFFFF8000u},
        {0xFF, 0xFF, 0xFFFFFFFFu},
        {0xFF, 0x7F, 0x00007FFFu},
    };
    for (const Case &c : cases) {
        uint8_t wire[65] = {11};
        wire[47] = c.low;
        wire[48] = c.high;
        morvane_hid_capabilities caps{};
        decode(layouts::capabilities.fields, wire, &caps);
        EXPECT_EQ(caps.reserved_10, c.expected);
    }
}

TEST(IdentityCodec, VersionTriplesAndSignature) {
    // The two versions are three single bytes each. The signature is little-endian: 0x10, 0x5a
    // gives 0x5a10.
    const uint8_t wire[9] = {22, 1, 4, 2, 2, 3, 87, 0x10, 0x5a};
    morvane_hid_feature_version version{};
    decode(layouts::version.fields, wire, &version);
    EXPECT_EQ(version.kernel_version[0], 1);
    EXPECT_EQ(version.kernel_version[1], 4);
    EXPECT_EQ(version.kernel_version[2], 2);
    EXPECT_EQ(version.firmware_version[0], 2);
    EXPECT_EQ(version.firmware_version[1], 3);
    EXPECT_EQ(version.firmware_version[2], 87);
    EXPECT_EQ(version.asic_signature, 0x5a10);
}

TEST(IdentityCodec, CoordinateRangeAndContactCount) {
    // 0xFF, 0xFF decodes to 65535 rather than -1, so these members are not sign-extended. 0x7F,
    // 0x13 gives 0x137F.
    const uint8_t range_wire[9] = {23, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x7F, 0x13};
    morvane_hid_feature_coordinate_range range{};
    decode(layouts::coordinate_range.fields, range_wire, &range);
    EXPECT_EQ(range.x_min, 1);
    EXPECT_EQ(range.x_max, 65535);
    EXPECT_EQ(range.y_min, 2);
    EXPECT_EQ(range.y_max, 0x137F);

    const uint8_t count_wire[2] = {16, 5};
    morvane_hid_feature_contact_count_maximum count{};
    decode(layouts::contact_count_maximum.fields, count_wire, &count);
    EXPECT_EQ(count.contact_count_max, 5);
}

TEST(IdentityCodec, SerialAndTableFieldsStayInsideTheirMembers) {
    // The serial layout copies the 32 field bytes only; the write key bytes
    // of the wire never reach the record.
    uint8_t wire[35] = {27};
    std::memset(wire + 1, 'S', 32);
    // Wire bytes 33 and 34 are the write keys. The record was value-initialized, so both key
    // members must still read 0 after decoding.
    wire[33] = 0xA5;
    wire[34] = 0x5A;
    morvane_hid_feature_serial_number serial{};
    decode(layouts::serial_number.fields, wire, &serial);
    EXPECT_EQ(serial.write_key_1, 0);
    EXPECT_EQ(serial.write_key_2, 0);
    EXPECT_EQ(serial.serial_number[31], 'S');
}

}  // namespace
