// The pen, touch, calibration and sensing-chip layouts, byte by byte.
#include <vector>

#include <gtest/gtest.h>

#include "morvane/morvane-calibration.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"
#include "support/byte_helpers.h"
#include "support/layout_codec.h"

namespace {

using namespace morvane;

using morvane_test::decoded;
using morvane_test::encoded;

TEST(PenParametersLayout, DecodesByte15BitsAndEncodesThemBack) {
    // Byte 0 is report id 50; 16-bit values go low byte first (0xE8, 0x03 is 1000), byte 15 is the
    // flag byte and bytes 16-17 are 0x00FA, 250.
    const std::vector<uint8_t> wire{50,   0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 4,    5,
                                    0x58, 0x02, 7,    8,    9,    10,   0xDB, 0xFA, 0x00};
    const auto r = decoded<morvane_hid_feature_pen_parameters>(layouts::pen_parameters, wire);
    EXPECT_EQ(r.proximity, 1000);
    EXPECT_EQ(r.auto_pen_threshold, 2000);
    EXPECT_EQ(r.auto_touch_threshold, 3000);
    EXPECT_EQ(r.adc_average, 4);
    EXPECT_EQ(r.coordinate_average, 5);
    EXPECT_EQ(r.offset_interval, 600);
    EXPECT_EQ(r.debounce_pre_down, 7);
    EXPECT_EQ(r.debounce_post_down, 8);
    EXPECT_EQ(r.debounce_pre_up, 9);
    EXPECT_EQ(r.debounce_post_up, 10);
    // 0xDB = 1101 1011
    EXPECT_EQ(r.error_correction_enable, 1);
    EXPECT_EQ(r.reserved_1, 5);
    EXPECT_EQ(r.offset_correction_enable, 1);
    EXPECT_EQ(r.reserved_2, 0);
    EXPECT_EQ(r.tip_inverted, 1);
    EXPECT_EQ(r.reserved_3, 1);
    EXPECT_EQ(r.interrupt_rate, 250);
    // Encoding the decoded record gives back the same 18 bytes, so every field returns to its own
    // place.
    EXPECT_EQ(encoded(layouts::pen_parameters, r), wire);
}

// reserved_1 of 9 keeps to its three bits: it reads back as 1 and leaves
// offset_correction_enable alone.
TEST(PenParametersLayout, Reserved1NoLongerSpillsIntoOffsetCorrection) {
    morvane_hid_feature_pen_parameters r{};
    r.reserved_1 = 9;
    // 9 is 1001; masked to three bits it is 001, and shifted to bit 1 it makes byte 15 0x02,
    // leaving bit 4 clear.
    const auto wire = encoded(layouts::pen_parameters, r);
    EXPECT_EQ(wire[15], 0x02);
    const auto back = decoded<morvane_hid_feature_pen_parameters>(layouts::pen_parameters, wire);
    EXPECT_EQ(back.reserved_1, 1);
    EXPECT_EQ(back.offset_correction_enable, 0);
}

TEST(TouchParametersLayout, SignedMembersTravelAsTwosComplement) {
    morvane_hid_feature_touch_parameters r{};
    // -100 is 0xFF9C, sent low byte first in bytes 3-4; -32768 is 0x8000 in bytes 5-6.
    r.slope_down = -100;
    r.slope_liftoff = -32768;
    r.error_correction_enable = 1;
    r.reserved = 127;
    r.offset_x = -5;
    r.offset_y = 5;
    const auto wire = encoded(layouts::touch_parameters, r);
    EXPECT_EQ(wire[3], 0x9C);
    EXPECT_EQ(wire[4], 0xFF);
    EXPECT_EQ(wire[5], 0x00);
    EXPECT_EQ(wire[6], 0x80);
    // Error correction's single bit and reserved's seven bits, all set, fill byte 13 to 0xFF.
    EXPECT_EQ(wire[13], 0xFF);
    // offset_x of -5 is 0xFFFB in bytes 16-17; offset_y of 5 is in bytes 20-21.
    EXPECT_EQ(wire[16], 0xFB);
    EXPECT_EQ(wire[17], 0xFF);
    EXPECT_EQ(wire[20], 0x05);
    EXPECT_EQ(wire[21], 0x00);
    const auto back =
        decoded<morvane_hid_feature_touch_parameters>(layouts::touch_parameters, wire);
    // Decoding sign-extends the 16-bit fields, so the negative values survive the round trip.
    EXPECT_EQ(back.slope_down, -100);
    EXPECT_EQ(back.slope_liftoff, -32768);
    EXPECT_EQ(back.reserved, 127);
    EXPECT_EQ(back.offset_x, -5);
    EXPECT_EQ(back.offset_y, 5);
}

TEST(CalibrateStateLayout, SplitsModeAndPoint) {
    // Byte 1 carries both the mode and the point.
    const auto r = decoded<morvane_hid_feature_calibrate>(layouts::calibrate_state, {130, 0x21});
    EXPECT_EQ(r.calibration_mode, 1);
    EXPECT_EQ(r.point, MORVANE_CALIBRATION_POINT_LOWERLEFT);
}

TEST(CalibrationDataLayout, LongsAreSignExtendedAndSentAsTheirLow32Bits) {
    morvane_hid_feature_calibration_data r{};
    r.calibration_type = 2;
    r.is_calibrated = 7;
    r.rotation_sin_scaled = -2;
    r.local_x_offset = -1;
    r.host_y_offset =
        static_cast<long>(test_support::with_high_bits(5));  // only the low 32 bits travel
    const auto wire = encoded(layouts::calibration_data, r);
    // is_calibrated of 7 goes out as 1 in byte 2, and it decodes back as 1 below.
    EXPECT_EQ(wire[2], 1);
    // rotation_sin_scaled of -2 travels as the 16-bit 0xFFFE, low byte first.
    EXPECT_EQ(wire[9], 0xFE);
    EXPECT_EQ(wire[10], 0xFF);
    // local_x_offset of -1 fills bytes 21-24 with 0xFF.
    EXPECT_EQ((std::vector<uint8_t>(wire.begin() + 21, wire.begin() + 25)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // host_y_offset keeps only its low 32 bits, 5, in bytes 45-48.
    EXPECT_EQ((std::vector<uint8_t>(wire.begin() + 45, wire.begin() + 49)),
              (std::vector<uint8_t>{5, 0, 0, 0}));
    const auto back =
        decoded<morvane_hid_feature_calibration_data>(layouts::calibration_data, wire);
    // Decoding sign-extends each 32-bit field to long: -1 comes back as -1, and host_y_offset's
    // high bits are gone.
    EXPECT_EQ(back.local_x_offset, -1L);
    EXPECT_EQ(back.host_y_offset, 5L);
    EXPECT_EQ(back.rotation_sin_scaled, -2);
    EXPECT_EQ(back.is_calibrated, 1);
}

TEST(AsicLayouts, ResetMasksReservedAndRegisterSetCarriesIdAndValue) {
    morvane_hid_feature_asic_reset reset{};
    reset.hardware_reset = 3;
    reset.reserved = 0xFF;
    // With every member bit set, report 42's byte 1 is full.
    EXPECT_EQ(encoded(layouts::asic_reset, reset), (std::vector<uint8_t>{42, 0xFF}));
    reset.hardware_reset = 0;
    reset.reserved = 0x81;  // bit 7 of the member has no place on the wire
    // Reserved takes bits 1-7 of byte 1, so only its bit 0 survives from 0x81 and lands as 0x02.
    EXPECT_EQ(encoded(layouts::asic_reset, reset), (std::vector<uint8_t>{42, 0x02}));

    morvane_hid_feature_register_set set{};
    set.register_id = 0x12;
    set.register_value = 0xEF;
    // Report 44 carries the register id in byte 1 and the value in byte 2.
    EXPECT_EQ(encoded(layouts::register_set, set), (std::vector<uint8_t>{44, 0x12, 0xEF}));

    // Report 43 is followed by eight info bytes, copied in order.
    const auto get = decoded<morvane_hid_feature_register_get>(layouts::register_get,
                                                               {43, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(get.register_info[0], 1);
    EXPECT_EQ(get.register_info[7], 8);
}

}  // namespace
