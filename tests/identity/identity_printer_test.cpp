// Golden output of the identity printers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "morvane/morvane-identity.h"
#include "support/output_capture.h"

namespace {

// OutputCapture redirects the stdout descriptor. The fflush is needed because text still in
// stdio's buffer would otherwise miss the capture when finish() returns it.
std::string printed(const std::function<void()> &print) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    print();
    std::fflush(stdout);
    return captured.finish();
}

TEST(IdentityPrinters, DisplayInfo) {
    // Aggregate initialization follows the member order: report id, width, height, color depth,
    // text width, text height, region count, caption length.
    morvane_hid_feature_display_info info{100, 240, 64, 1, 40, 8, 3, 20};
    EXPECT_EQ(printed([&] { morvane_print_display_info(&info); }),
              "morvane_hid_feature_display_info structure:\n"
              "           report_id = 100\n"
              "               width = 240\n"
              "              height = 64\n"
              "         color_depth = 1\n"
              "          text_width = 40\n"
              "         text_height = 8\n"
              "        region_count = 3\n"
              "  max_caption_length = 20\n");
}

TEST(IdentityPrinters, Capabilities) {
    morvane_hid_capabilities caps{};
    caps.report_id = 11;
    caps.supported_reports = 0xFFFF;
    caps.coordinate_modes = 3;
    caps.reserved1 = 77;  // not printed
    caps.display_id = MORVANE_DISPLAY_TYPE_240X64_1X5_GRAYSCALE;
    caps.brightness_levels = 8;
    caps.contrast_levels = 9;
    caps.color_depth = 24;
    caps.display_width = 800;
    caps.display_height = 480;
    caps.digitizer_width = 16000;
    caps.digitizer_height = 9600;
    caps.coordinate_xmin = 1;
    caps.coordinate_xmax = 15999;
    caps.coordinate_ymin = 2;
    caps.coordinate_ymax = 9599;
    caps.calibration_xmin = 3;
    caps.calibration_xmax = 0xFFFF;
    caps.calibration_ymin = 4;
    caps.calibration_ymax = 9598;
    caps.reserved_4 = 0xFFFFFFFFu;
    caps.reserved_5 = 5;
    caps.mag_reader_id = MORVANE_CARDREADER_INTERCHANGEABLE;
    caps.reserved_6 = 6;
    caps.reserved_7 = 7;
    caps.supports_screens_resources = 1;
    caps.reserved_9 = 9;
    caps.reserved_10 = 0xFFFF8000u;
    caps.reserved_11 = 11;
    caps.reserved_12 = 12;
    caps.reserved_13 = 13;
    caps.reserved_14 = 14;
    // Labels are right-aligned to the longest label, supports_screens_resources. Values print
    // unsigned, so reserved_10 0xFFFF8000 appears as 4294934528. The calibration labels are
    // spelled calibration_x_min and so on, not like the member names. reserved1 does not appear.
    EXPECT_EQ(printed([&] { morvane_print_capabilities(&caps); }),
              "morvane_hid_capabilities structure:\n"
              "                 report_id = 11\n"
              "         supported_reports = 65535\n"
              "          coordinate_modes = 3\n"
              "                display_id = 2\n"
              "         brightness_levels = 8\n"
              "           contrast_levels = 9\n"
              "               color_depth = 24\n"
              "             display_width = 800\n"
              "            display_height = 480\n"
              "           digitizer_width = 16000\n"
              "          digitizer_height = 9600\n"
              "           coordinate_xmin = 1\n"
              "           coordinate_xmax = 15999\n"
              "           coordinate_ymin = 2\n"
              "           coordinate_ymax = 9599\n"
              "         calibration_x_min = 3\n"
              "         calibration_x_max = 65535\n"
              "         calibration_y_min = 4\n"
              "         calibration_y_max = 9598\n"
              "                reserved_4 = 4294967295\n"
              "                reserved_5 = 5\n"
              "             mag_reader_id = 131\n"
              "                reserved_6 = 6\n"
              "                reserved_7 = 7\n"
              "supports_screens_resources = 1\n"
              "                reserved_9 = 9\n"
              "               reserved_10 = 4294934528\n"
              "               reserved_11 = 11\n"
              "               reserved_12 = 12\n"
              "               reserved_13 = 13\n"
              "               reserved_14 = 14\n");
}

TEST(IdentityPrinters, Version) {
    // Versions print as dotted triples, and the signature prints in decimal: 0x5a10 is 23056.
    morvane_hid_feature_version version{22, {1, 4, 2}, {2, 3, 87}, 0x5a10};
    EXPECT_EQ(printed([&] { morvane_print_version(&version); }),
              "morvane_hid_feature_version structure:\n"
              "         report_id = 22\n"
              "    kernel_version = 1.4.2\n"
              "  firmware_version = 2.3.87\n"
              "    asic_signature = 23056\n");
}

TEST(IdentityPrinters, CoordinateRange) {
    morvane_hid_feature_coordinate_range range{23, 0, 4799, 7, 0xFFFF};
    EXPECT_EQ(printed([&] { morvane_print_coordinate_range(&range); }),
              "morvane_hid_feature_coordinate_range structure:\n"
              " report_id = 23\n"
              "     x_min = 0\n"
              "     x_max = 4799\n"
              "     y_min = 7\n"
              "     y_max = 65535\n");
}

TEST(IdentityPrinters, ContactCountMaximum) {
    morvane_hid_feature_contact_count_maximum count{16, 10};
    EXPECT_EQ(printed([&] { morvane_print_contact_count_maximum(&count); }),
              "morvane_hid_feature_contact_count_maximum structure:\n"
              "         report_id = 16\n"
              " contact_count_max = 10\n");
}

TEST(IdentityPrinters, SerialNumber) {
    // The serial prints between single quotes, stopping at its terminator. The write keys are
    // never printed.
    morvane_hid_feature_serial_number serial{27, "MVS-SIM-000042", 0, 0};
    EXPECT_EQ(printed([&] { morvane_print_serial_number(&serial); }),
              "morvane_hid_feature_serial_number structure:\n"
              "     report_id = 27\n"
              " serial_number = 'MVS-SIM-000042'\n");
}

// All 32 bytes are non-zero, so nothing ends the text inside the member. The expected output shows
// the printer stops after 32 bytes; if it read on, the 'Q' in write_key_1 would appear.
TEST(IdentityPrinters, SerialNumberWithoutTerminatorStopsAtTheMember) {
    morvane_hid_feature_serial_number serial{};
    serial.report_id = 27;
    std::string text(32, 'Z');
    std::copy(text.begin(), text.end(), serial.serial_number);
    serial.write_key_1 = 'Q';  // right after the member: never printed
    EXPECT_EQ(printed([&] { morvane_print_serial_number(&serial); }),
              "morvane_hid_feature_serial_number structure:\n"
              "     report_id = 27\n"
              " serial_number = 'ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ'\n");
}

TEST(IdentityPrinters, ErrorCorrectionTable) {
    static morvane_hid_feature_error_correction_table table{};
    table.report_id = 26;
    // The uint8_t cast wraps every 256 bytes, so the last byte, index 2047, is 0xff. The last full
    // line starts at index 2020, which gives e4.
    for (int i = 0; i < 2048; ++i) table.data[i] = static_cast<uint8_t>(i);
    const std::string text = printed([&] { morvane_print_error_correction_table(&table); });

    const std::string head =
        "morvane_hid_feature_error_correction_table structure:\n"
        " report_id = 26\n"
        "     data =\n"
        "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 \n"
        "14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 \n";
    const std::string tail =
        "e4 e5 e6 e7 e8 e9 ea eb ec ed ee ef f0 f1 f2 f3 f4 f5 f6 f7 \n"
        "f8 f9 fa fb fc fd fe ff \n";
    // This length check comes first so that the substr calls below never reach outside a short
    // output.
    ASSERT_GE(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // 2048 bytes of three characters, a line end after every 20th and one
    // more at the end (2048 is no multiple of 20, so no empty line).
    const size_t header_length = std::string(
                                     "morvane_hid_feature_error_correction_table structure:\n"
                                     " report_id = 26\n"
                                     "     data =\n")
                                     .size();
    // Each byte prints as two hex digits and a space. 2048 bytes make 102 full lines of 20, each
    // ending in a line end, and the last partial line of 8 bytes (f8 to ff) adds one more: 6144 +
    // 102 + 1 characters after the header.
    EXPECT_EQ(text.size(), header_length + 2048 * 3 + 2048 / 20 + 1);
}

TEST(IdentityPrinters, DeviceUuid) {
    uint8_t uuid[16] = {0xc9, 0x9a, 0x74, 0xc5, 0x55, 0x37, 0x1a, 0x43,
                        0x3d, 0x12, 0x1f, 0x55, 0x1d, 0x6c, 0x63, 0x98};
    // The 16 bytes print as lowercase hex in groups of 4, 2, 2, 2 and 6 bytes joined by dashes.
    // For example, c9 9a 74 c5 becomes the first group, c99a74c5.
    EXPECT_EQ(printed([&] { morvane_print_device_uuid(uuid); }),
              "Device UUID:\n"
              "   uuid = c99a74c5-5537-1a43-3d12-1f551d6c6398\n");
}

TEST(IdentityPrinters, NullRecordsPrintTheHeaderAndNull) {
    struct Case {
        std::function<void()> print;
        const char *header;
    };
    const Case cases[] = {
        {[] { morvane_print_display_info(nullptr); },
         "morvane_hid_feature_display_info structure:"},
        {[] { morvane_print_capabilities(nullptr); }, "morvane_hid_capabilities structure:"},
        {[] { morvane_print_version(nullptr); }, "morvane_hid_feature_version structure:"},
        {[] { morvane_print_coordinate_range(nullptr); },
         "morvane_hid_feature_coordinate_range structure:"},
        {[] { morvane_print_contact_count_maximum(nullptr); },
         "morvane_hid_feature_contact_count_maximum structure:"},
        {[] { morvane_print_serial_number(nullptr); },
         "morvane_hid_feature_serial_number structure:"},
        {[] { morvane_print_error_correction_table(nullptr); },
         "morvane_hid_feature_error_correction_table structure:"},
        {[] { morvane_print_device_uuid(nullptr); }, "Device UUID:"},
    };
    // Every printer given null prints its own header line and then "  NULL", and nothing else.
    for (const Case &c : cases) EXPECT_EQ(printed(c.print), std::string(c.header) + "\n  NULL\n");
}

}  // namespace
