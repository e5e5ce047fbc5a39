// Golden output of every pen, touch, calibration and sensing-chip printer.
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/byte_helpers.h"

#include "morvane/morvane-calibration.h"
#include "support/output_capture.h"

namespace {

// Captures standard output while print runs and returns everything it wrote.
std::string printed(const std::function<void()> &print) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    print();
    return captured.finish();
}

TEST(CalibrationPrinters, PenParameters) {
    // Aggregate order follows the struct's members; these are the values the codec test decodes
    // from its wire bytes.
    morvane_hid_feature_pen_parameters r{50, 1000, 2000, 3000, 4, 5, 600, 7, 8,
                                         9,  10,   1,    5,    1, 0, 1,   1, 250};
    // Labels are right-aligned to 24 characters, the length of offset_correction_enable.
    EXPECT_EQ(printed([&] { morvane_print_pen_parameters(&r); }),
              "morvane_hid_feature_pen_parameters structure:\n"
              "               report_id = 50\n"
              "               proximity = 1000\n"
              "      auto_pen_threshold = 2000\n"
              "    auto_touch_threshold = 3000\n"
              "             adc_average = 4\n"
              "      coordinate_average = 5\n"
              "         offset_interval = 600\n"
              "       debounce_pre_down = 7\n"
              "      debounce_post_down = 8\n"
              "         debounce_pre_up = 9\n"
              "        debounce_post_up = 10\n"
              " error_correction_enable = 1\n"
              "              reserved_1 = 5\n"
              "offset_correction_enable = 1\n"
              "              reserved_2 = 0\n"
              "            tip_inverted = 1\n"
              "              reserved_3 = 1\n"
              "          interrupt_rate = 250\n");
}

TEST(CalibrationPrinters, TouchParametersPrintsSignedMembersSigned) {
    // The slope and offset members hold negatives and 32767, the top of the 16-bit range.
    morvane_hid_feature_touch_parameters r{60, 3, 4,   -100, -5, 9,    500,  600,
                                           7,  1, 100, 1024, -5, 2048, 32767};
    // Signed members print with their minus sign, not as large unsigned numbers.
    EXPECT_EQ(printed([&] { morvane_print_touch_parameters(&r); }),
              "morvane_hid_feature_touch_parameters structure:\n"
              "               report_id = 60\n"
              "             adc_average = 3\n"
              "      coordinate_average = 4\n"
              "              slope_down = -100\n"
              "           slope_liftoff = -5\n"
              "           slope_minimum = 9\n"
              "         pressure_single = 500\n"
              "       pressure_multiple = 600\n"
              "                    gain = 7\n"
              " error_correction_enable = 1\n"
              "                reserved = 100\n"
              "                 scale_x = 1024\n"
              "                offset_x = -5\n"
              "                 scale_y = 2048\n"
              "                offset_y = 32767\n");
}

TEST(CalibrationPrinters, CalibrateStatePrintsTheLowByteOfThePoint) {
    morvane_hid_feature_calibrate r{130, 1, MORVANE_CALIBRATION_POINT_CENTER};
    // store_raw puts 0x104 into the enum member, which no named point holds, so only the printer's
    // low-byte truncation explains the 4.
    morvane::test_support::store_raw(r.point, 0x104);
    EXPECT_EQ(printed([&] { morvane_print_calibrate_state(&r); }),
              "morvane_hid_feature_calibrate structure:\n"
              "               report_id = 130\n"
              "        calibration_mode = 1\n"
              "                   point = 4\n");
}

TEST(CalibrationPrinters, CalibrationDataUsesItsOwnLabels) {
    // HostXMultiplierScaled and HostXOffset sit at the two ends of the 32-bit range.
    morvane_hid_feature_calibration_data r{131,   2,      1,           1000,         2000,    3000,
                                           -1,    -32768, 800,         480,          -100000, -1,
                                           65536, 5,      2147483647L, -2147483648L, 7,       -7};
    // The header has no " structure", and the labels are CamelCase rather than the member names.
    EXPECT_EQ(printed([&] { morvane_print_calibration_data(&r); }),
              "morvane_hid_feature_calibration_data:\n"
              "               report_id = 131\n"
              "         CalibrationType = 2\n"
              "            isCalibrated = 1\n"
              "           RotationScale = 1000\n"
              "    LocalMultiplierScale = 2000\n"
              "     HostMultiplierScale = 3000\n"
              "       RotationSINScaled = -1\n"
              "       RotationCOSScaled = -32768\n"
              "    LocalWidthCalibrated = 800\n"
              "   LocalHeightCalibrated = 480\n"
              "  LocalXMultiplierScaled = -100000\n"
              "            LocalXOffset = -1\n"
              "  LocalYMultiplierScaled = 65536\n"
              "            LocalYOffset = 5\n"
              "   HostXMultiplierScaled = 2147483647\n"
              "             HostXOffset = -2147483648\n"
              "   HostYMultiplierScaled = 7\n"
              "             HostYOffset = -7\n");
}

TEST(CalibrationPrinters, AsicRegisterPutsTheBytesOnALineOfTheirOwn) {
    morvane_hid_feature_register_get r{43, {0x01, 0xab, 0x00, 0xff, 0x10, 0x20, 0x7f, 0x80}};
    // Labels align in 14 characters; each byte prints as two lowercase hex digits plus a space, so
    // the line ends in "80 " before its newline.
    EXPECT_EQ(printed([&] { morvane_print_asic_register(&r); }),
              "morvane_hid_feature_register_get structure:\n"
              "     report_id = 43\n"
              " register_info =\n"
              "01 ab 00 ff 10 20 7f 80 \n");
}

TEST(CalibrationPrinters, EveryPrinterShowsNullAfterItsHeader) {
    // Pairs each null call with the exact text it must print: the header, then "  NULL".
    const struct {
        std::function<void()> print;
        const char *expected;
    } cases[] = {
        {[] { morvane_print_pen_parameters(nullptr); },
         "morvane_hid_feature_pen_parameters structure:\n  NULL\n"},
        {[] { morvane_print_touch_parameters(nullptr); },
         "morvane_hid_feature_touch_parameters structure:\n  NULL\n"},
        {[] { morvane_print_calibrate_state(nullptr); },
         "morvane_hid_feature_calibrate structure:\n  NULL\n"},
        {[] { morvane_print_calibration_data(nullptr); },
         "morvane_hid_feature_calibration_data:\n  NULL\n"},
        {[] { morvane_print_asic_register(nullptr); },
         "morvane_hid_feature_register_get structure:\n  NULL\n"},
    };
    // A fresh capture for each printer keeps one case's output out of the next.
    for (const auto &c : cases) EXPECT_EQ(printed(c.print), c.expected);
}

}  // namespace
