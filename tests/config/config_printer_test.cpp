// Golden output of every operating configuration printer.
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/byte_helpers.h"

#include "morvane/morvane-config.h"
#include "support/output_capture.h"

namespace {

std::string printed(const std::function<void()> &print) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    print();
    return captured.finish();
}

TEST(ConfigPrinters, PowerStatePrintsTheLowByteOfTheState) {
    morvane_hid_feature_power_state r{21, MORVANE_ASIC_POWER_STATE_NORMAL};
    // 0x102 matches no named state; only its low byte, 2, is printed.
    morvane::test_support::store_raw(r.power_state, 0x102);
    EXPECT_EQ(printed([&] { morvane_print_power_state(&r); }),
              "morvane_hid_feature_power_state structure:\n"
              "         report_id = 21\n"
              "       power_state = 2\n");
}

TEST(ConfigPrinters, DeviceConfigure) {
    morvane_hid_feature_device_configure r{15, 3, 7};
    EXPECT_EQ(printed([&] { morvane_print_device_configure(&r); }),
              "morvane_hid_feature_device_configure structure:\n"
              "   report_id = 15\n"
              " device_mode = 3\n"
              "   device_id = 7\n");
}

TEST(ConfigPrinters, FrequencyAmplitudeHeaderIsThePrintersOwnName) {
    // The header carries the printer function's name, not the struct's name.
    morvane_hid_feature_frequency_amplitude r{20, 100, 200, 50};
    EXPECT_EQ(printed([&] { morvane_print_frequency_amplitude(&r); }),
              "morvane_print_frequency_amplitude structure:\n"
              "         report_id = 20\n"
              "         frequency = 100\n"
              "     pen_amplitude = 200\n"
              "   touch_amplitude = 50\n");
}

TEST(ConfigPrinters, OperatingModesLeavesOutReserved) {
    // The reserved value 99 never appears in the output.
    morvane_hid_feature_operating_modes r{40, 7, 99, 1, 2, 3};
    EXPECT_EQ(printed([&] { morvane_print_operating_modes(&r); }),
              "morvane_hid_feature_operating_modes structure:\n"
              "        report_id = 40\n"
              "  supported_modes = 7\n"
              " acquisition_mode = 1\n"
              "       touch_mode = 2\n"
              "         pen_mode = 3\n");
}

TEST(ConfigPrinters, GeneralParametersKeepsTheFilterLabelAsItWas) {
    // The golden text pins the label filter_fequency exactly as printed, which differs from the
    // member name filter_frequency.
    morvane_hid_feature_general_parameters r{41, 1, 0, 1, 0, 3, 1, 0, 1, 2, 3, 4660, 86};
    EXPECT_EQ(printed([&] { morvane_print_general_parameters(&r); }),
              "morvane_hid_feature_general_parameters structure:\n"
              "           report_id = 41\n"
              "    xy_output_enable = 1\n"
              "   adc_output_enable = 0\n"
              "     map_coordinates = 1\n"
              " channel_lock_enable = 0\n"
              " channel_lock_number = 3\n"
              "            reserved = 1\n"
              "   corner_lower_left = 0\n"
              "   corner_upper_left = 1\n"
              "  corner_lower_right = 2\n"
              "  corner_upper_right = 3\n"
              "             samples = 4660\n"
              "     filter_fequency = 86\n");
}

TEST(ConfigPrinters, DisplaySettings) {
    morvane_hid_feature_display_settings r{102, 10, 20, 255, 128, 0, 200};
    EXPECT_EQ(printed([&] { morvane_print_display_settings(&r); }),
              "morvane_hid_feature_display_settings structure:\n"
              "   report_id = 102\n"
              "  brightness = 10\n"
              "    contrast = 20\n"
              "         red = 255\n"
              "       green = 128\n"
              "        blue = 0\n"
              " set_command = 200\n");
}

TEST(ConfigPrinters, PeripheralConfigurationPrintsTheCardOutputBits) {
    morvane_hid_feature_peripheral_configuration r{};
    r.report_id = 92;
    // The card output prints as one line per bit: OEM 1, keyboard 0, preamble 1.
    r.mag_card_output = static_cast<morvane_mag_card_output>(MORVANE_MAG_CARD_OEM_FORMAT |
                                                             MORVANE_MAG_CARD_KEYBOARD_PREAMBLE);
    // The reserved members are filled through a pointer to reserved1, as in the codec test.
    uint8_t *reserved = &r.reserved1;
    for (int i = 0; i < 14; ++i) reserved[i] = static_cast<uint8_t>(i + 1);
    // load_factory_settings keeps the zero from {}.
    r.save_as_default = 1;
    EXPECT_EQ(printed([&] { morvane_print_peripheral_configuration(&r); }),
              "morvane_hid_feature_peripheral_configuration:\n"
              "               report_id = 92\n"
              "              oem_output = 1\n"
              "         keyboard_output = 0\n"
              "       keyboard_preamble = 1\n"
              "               reserved1 = 1\n"
              "               reserved2 = 2\n"
              "               reserved3 = 3\n"
              "               reserved4 = 4\n"
              "               reserved5 = 5\n"
              "               reserved6 = 6\n"
              "               reserved7 = 7\n"
              "               reserved8 = 8\n"
              "               reserved9 = 9\n"
              "              reserved10 = 10\n"
              "              reserved11 = 11\n"
              "              reserved12 = 12\n"
              "              reserved13 = 13\n"
              "              reserved14 = 14\n"
              "         save_as_default = 1\n"
              "   load_factory_settings = 0\n");
}

// The first four lines align in 24 characters, the last three in 23.
TEST(ConfigPrinters, OutputConfigurationMixesWidthsAndNamesTheModes) {
    morvane_hid_feature_output_parameters r{
        91, 0x1f, TRANSMIT_ON_CONFIRM, MORVANE_OUTPUT_COMPRESSED_HIRES, 200, 1, 0};
    // 0x1f prints zero-padded to four hex digits; each mode prints its number and then its
    // enumerator's name.
    EXPECT_EQ(printed([&] { morvane_print_output_configuration(&r); }),
              "morvane_hid_feature_output_parameters:\n"
              "               report_id = 91\n"
              "           output_report = 0x001f\n"
              "               real_time = 1: TRANSMIT_ON_CONFIRM\n"
              "             compression = 3: MORVANE_OUTPUT_COMPRESSED_HIRES\n"
              "     packets_per_second = 200\n"
              "        save_as_default = 1\n"
              "  load_factory_settings = 0\n");
}

TEST(ConfigPrinters, OutputConfigurationNamesUnknownValues) {
    morvane_hid_feature_output_parameters r{
        91, ULONG_MAX, REAL_TIME, MORVANE_OUTPUT_UNCOMPRESSED_LORES, 0, 0, 1};
    // Raw values that match no enumerator print their number followed by UNKNOWN.
    morvane::test_support::store_raw(r.output_mode, 7);
    morvane::test_support::store_raw(r.compression, 9);
    // output_report is an unsigned long: 64 bits on x86-64, 32 on i386.
    const std::string all_ones = sizeof(unsigned long) == 8 ? "0xffffffffffffffff" : "0xffffffff";
    EXPECT_EQ(printed([&] { morvane_print_output_configuration(&r); }),
              "morvane_hid_feature_output_parameters:\n"
              "               report_id = 91\n"
              "           output_report = " +
                  all_ones +
                  "\n"
                  "               real_time = 7: UNKNOWN\n"
                  "             compression = 9: UNKNOWN\n"
                  "     packets_per_second = 0\n"
                  "        save_as_default = 0\n"
                  "  load_factory_settings = 1\n");
}

TEST(ConfigPrinters, EveryPrinterShowsNullAfterItsHeader) {
    const struct {
        // Pairs each null call with its header followed by "  NULL".
        std::function<void()> print;
        const char *expected;
    } cases[] = {
        {[] { morvane_print_power_state(nullptr); },
         "morvane_hid_feature_power_state structure:\n  NULL\n"},
        {[] { morvane_print_device_configure(nullptr); },
         "morvane_hid_feature_device_configure structure:\n  NULL\n"},
        {[] { morvane_print_frequency_amplitude(nullptr); },
         "morvane_print_frequency_amplitude structure:\n  NULL\n"},
        {[] { morvane_print_operating_modes(nullptr); },
         "morvane_hid_feature_operating_modes structure:\n  NULL\n"},
        {[] { morvane_print_general_parameters(nullptr); },
         "morvane_hid_feature_general_parameters structure:\n  NULL\n"},
        {[] { morvane_print_display_settings(nullptr); },
         "morvane_hid_feature_display_settings structure:\n  NULL\n"},
        {[] { morvane_print_peripheral_configuration(nullptr); },
         "morvane_hid_feature_peripheral_configuration:\n  NULL\n"},
        {[] { morvane_print_output_configuration(nullptr); },
         "morvane_hid_feature_output_parameters:\n  NULL\n"},
    };
    // A fresh capture for each printer keeps one case's output out of the next.
    for (const auto &c : cases) EXPECT_EQ(printed(c.print), c.expected);
}

}  // namespace
