// The operating configuration layouts, byte by byte: decoding report
// buffers into records and encoding records into report buffers.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_helpers.h"

#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"
#include "support/layout_codec.h"

namespace {

using namespace morvane;

using morvane_test::decoded;
using morvane_test::encoded;

TEST(GeneralParametersLayout, DecodesEveryBitField) {
    // 0xB5 is 1011 0101: from bit 0, xy 1, adc 0, map 1, lock enable 0, lock number in bits 4-6
    // (011, 3), reserved in bit 7 (1); 0xE4 is 1110 0100, two bits per corner from bit 0: 00, 01,
    // 10, 11.
    const auto r = decoded<morvane_hid_feature_general_parameters>(
        layouts::general_parameters, {41, 0xB5, 0xE4, 0x34, 0x12, 0x56});
    EXPECT_EQ(r.report_id, 41);
    EXPECT_EQ(r.xy_output_enable, 1);
    EXPECT_EQ(r.adc_output_enable, 0);
    EXPECT_EQ(r.map_coordinates, 1);
    EXPECT_EQ(r.channel_lock_enable, 0);
    EXPECT_EQ(r.channel_lock_number, 3);
    EXPECT_EQ(r.reserved, 1);
    EXPECT_EQ(r.corner_lower_left, 0);
    EXPECT_EQ(r.corner_upper_left, 1);
    EXPECT_EQ(r.corner_lower_right, 2);
    EXPECT_EQ(r.corner_upper_right, 3);
    // Samples take bytes 3-4, low byte first; the filter frequency is byte 5.
    EXPECT_EQ(r.samples, 0x1234);
    EXPECT_EQ(r.filter_frequency, 0x56);
    // Re-encoding the decoded record gives back all six bytes.
    EXPECT_EQ(encoded(layouts::general_parameters, r),
              (std::vector<uint8_t>{41, 0xB5, 0xE4, 0x34, 0x12, 0x56}));
}

// Each field keeps to its bits: a channel number of 9 no longer reaches
// the reserved bit, a corner of 5 no longer reaches the next corner, and a
// flag of 2 is written as 1.
TEST(GeneralParametersLayout, MasksFieldsToTheirWidth) {
    morvane_hid_feature_general_parameters r{};
    r.xy_output_enable = 2;
    r.channel_lock_number = 9;
    r.corner_lower_left = 5;
    // 2 becomes bit 0 set; 9 masked to 001 in bits 4-6 gives 0x10, so byte 1 is 0x11; 5 masked to
    // two bits is 01, so byte 2 is 0x01.
    EXPECT_EQ(encoded(layouts::general_parameters, r),
              (std::vector<uint8_t>{41, 0x11, 0x01, 0, 0, 0}));
}

TEST(OutputConfigurationLayout, SignExtendsOutputReportAndMasksCompressionOnReading) {
    const auto r = decoded<morvane_hid_feature_output_parameters>(
        layouts::output_configuration_read, {91, 0xFF, 0xFF, 0xFF, 0xFF, 2, 7, 0xE8, 0x03, 0x81});
    EXPECT_EQ(r.output_report, ULONG_MAX);
    EXPECT_EQ(r.output_mode, TRANSMIT_ON_HOST_COMMAND);
    EXPECT_EQ(r.compression, MORVANE_OUTPUT_COMPRESSED_HIRES);
    EXPECT_EQ(r.packets_per_second, 1000);
    EXPECT_EQ(r.save_as_default, 1);
    EXPECT_EQ(r.load_factory_settings, 1);
}

TEST(OutputConfigurationLayout, WritesLow32BitsWholeCompressionByteAndFlagByte129) {
    morvane_hid_feature_output_parameters r{};
    r.report_id = 0;  // ignored: the command's own id goes out
    // Only the low 32 bits go out, low byte first: F0 DE BC 9A.
    r.output_report = test_support::with_high_bits(0x9ABCDEF0);
    r.output_mode = TRANSMIT_ON_CONFIRM;
    // 7 matches no named compression; writing keeps the whole byte where reading masks it.
    test_support::store_raw(r.compression, 7);
    r.packets_per_second = 0x0102;
    // 5 and 200 each count as set, so together they make byte 9 equal 129 (0x81).
    r.save_as_default = 5;
    r.load_factory_settings = 200;
    EXPECT_EQ(encoded(layouts::output_configuration_write, r),
              (std::vector<uint8_t>{91, 0xF0, 0xDE, 0xBC, 0x9A, 1, 7, 0x02, 0x01, 129}));
}

TEST(PeripheralConfigurationLayout, CarriesReservedBytesInOrderAndTheFlagByte) {
    morvane_hid_feature_peripheral_configuration r{};
    // OEM format together with keyboard goes out as 5 in byte 1.
    r.mag_card_output = static_cast<morvane_mag_card_output>(MORVANE_MAG_CARD_OEM_FORMAT |
                                                             MORVANE_MAG_CARD_KEYBOARD);
    // reserved1 to reserved14 are written as 14 consecutive bytes through a pointer to reserved1,
    // so the test relies on their adjacency.
    uint8_t *reserved = &r.reserved1;
    for (int i = 0; i < 14; ++i) reserved[i] = static_cast<uint8_t>(0xA0 + i);
    // A save flag of 3 counts as set, and with load also set the flag byte is 129.
    r.save_as_default = 3;
    r.load_factory_settings = 1;
    const auto wire = encoded(layouts::peripheral_configuration, r);
    std::vector<uint8_t> expected{92, 5};
    for (int i = 0; i < 14; ++i) expected.push_back(static_cast<uint8_t>(0xA0 + i));
    expected.push_back(129);
    EXPECT_EQ(wire, expected);

    const auto back = decoded<morvane_hid_feature_peripheral_configuration>(
        layouts::peripheral_configuration, wire);
    // Decoding gives back the card bits, the last reserved byte 0xAD (0xA0 + 13) and both flags as
    // 1.
    EXPECT_EQ(back.mag_card_output, 5);
    EXPECT_EQ(back.reserved14, 0xAD);
    EXPECT_EQ(back.save_as_default, 1);
    EXPECT_EQ(back.load_factory_settings, 1);
}

TEST(OperatingModesLayout, LeavesReservedZeroAsItIsNotOnTheWire) {
    // Five bytes: id, supported modes, acquisition, touch and pen; reserved has no byte.
    const auto r =
        decoded<morvane_hid_feature_operating_modes>(layouts::operating_modes, {40, 7, 1, 2, 3});
    EXPECT_EQ(r.supported_modes, 7);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.acquisition_mode, 1);
    EXPECT_EQ(r.touch_mode, 2);
    EXPECT_EQ(r.pen_mode, 3);
}

TEST(PowerStateLayout, WritesTheLowByteOfTheStateUnderItsOwnId) {
    morvane_hid_feature_power_state r{};
    r.report_id = 99;
    // The record's id of 99 is replaced by 21, and only the low byte 2 of 0x102 goes out.
    test_support::store_raw(r.power_state, 0x102);
    EXPECT_EQ(encoded(layouts::power_state, r), (std::vector<uint8_t>{21, 2}));
}

TEST(SmallConfigLayouts, ReportIdsAndLengthsMatchThePad) {
    struct Case {
        // A reference binds to each layout itself, so its id and length are read from the layout,
        // not from a copy.
        const report::Layout &layout;
        uint8_t id;
        uint16_t length;
    };
    const Case cases[] = {
        {layouts::power_state, 21, 2},
        {layouts::device_configure, 15, 3},
        {layouts::frequency_amplitude, 20, 4},
        {layouts::operating_modes, 40, 5},
        {layouts::general_parameters, 41, 6},
        {layouts::output_configuration_read, 91, 10},
        {layouts::output_configuration_write, 91, 10},
        {layouts::peripheral_configuration, 92, 17},
        {layouts::display_settings, 102, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.layout.report_id, c.id);
        // Streams the id as an int so a failure names the report by number rather than as a
        // character.
        EXPECT_EQ(c.layout.length, c.length) << int{c.id};
    }
}

}  // namespace
