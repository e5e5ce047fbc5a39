// Raw input reports to parsed reports, or to null with the exact error text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "input/input_test_support.h"
#include "support/byte_helpers.h"
#include "support/sim_log_capture.h"

namespace {

using morvane::sim::LogCapture;
using morvane::test_support::raw_value;

using Bytes = std::vector<uint8_t>;
using Builder = std::function<void(morvane_input_report &)>;

// Returns a zeroed buffer of `length` bytes with the report id in byte 0, then lets `fill` write
// the payload. `length` must be at least 1 because byte 0 is always written.
Bytes report_of(uint8_t id, size_t length, const std::function<void(Bytes &)> &fill = {}) {
    Bytes bytes(length, 0);
    bytes[0] = id;
    if (fill)
        fill(bytes);
    return bytes;
}

using morvane::test_support::put_le16;
using morvane::test_support::store_raw;

// A 64-byte report 1; bytes past the sixth are noise the parser ignores.
Bytes long_coordinate() {
    // Flag byte 0x11 sets bit 0 (down) and bit 4 (0x10, data source 16). x and y are little-endian
    // at offsets 2 and 4.
    Bytes bytes = report_of(1, 64, [](Bytes &b) {
        b[1] = 0x11;
        put_le16(b, 2, 0x1234);
        put_le16(b, 4, 0xABCD);
        for (size_t i = 6; i < b.size(); ++i) b[i] = 0xEE;
    });
    return bytes;
}

// Builds report 12. Byte 1 is the card format and bytes 2 to 4 are the three track statuses. Track
// 1 holds letters in bytes 5 to 83 (79 bytes), track 2 holds digits in bytes 84 to 123 (40), and
// track 3 holds 0x80 upward in bytes 124 to 230 (107).
Bytes card_swipe_report(size_t length) {
    return report_of(12, length, [](Bytes &b) {
        b[1] = 1;
        b[2] = 0;
        b[3] = 1;
        b[4] = 17;
        for (size_t i = 5; i < 84; ++i) b[i] = static_cast<uint8_t>('A' + (i - 5) % 26);
        for (size_t i = 84; i < 124; ++i) b[i] = static_cast<uint8_t>('0' + (i - 84) % 10);
        // The size bound lets a 230-byte report be built, which simply loses the last track 3
        // byte.
        for (size_t i = 124; i < 231 && i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(0x80 + (i - 124));
    });
}

// One table row. `name` also becomes the gtest case name through the generator at the
// instantiation, so it must be unique and made of letters and digits only.
struct ParseCase {
    std::string name;
    Bytes bytes;
    // Empty: the parse gives null with `error`.
    Builder expected;
    std::string error;
    // Level-400 line of the parse ("" when the id has none).
    std::string log_line;
    // Makes gtest print only the case name instead of dumping the whole struct with its byte
    // vector.
    friend void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.name; }
};

// A refused row carries an empty builder, and a parsed row carries an empty error. The test body
// picks its branch from whether the builder is empty.
std::vector<ParseCase> parse_cases() {
    std::vector<ParseCase> cases;
    auto refused = [&](std::string name, Bytes bytes, std::string error, std::string log_line) {
        cases.push_back(
            {std::move(name), std::move(bytes), {}, std::move(error), std::move(log_line)});
    };
    auto parsed = [&](std::string name, Bytes bytes, Builder expected, std::string log_line) {
        cases.push_back(
            {std::move(name), std::move(bytes), std::move(expected), "", std::move(log_line)});
    };

    // Each too-short length is exactly one below the expected length for its id: 5/6, 6/7, 10/11,
    // 230/231 and 21/22.
    refused("Coordinate5", report_of(1, 5),
            "Buffer was too small to be an input coordinate buffer.",
            "Input Coordinate received of length: 5");
    refused("Extended6", report_of(2, 6),
            "Buffer was too small to be an extended input coordinate buffer.",
            "Input Extended Coordinate received of length: 6");
    refused("Adc10", report_of(3, 10), "Buffer was too small to be an adc value buffer.",
            "ADC Value received of length: 10");
    // Card swipe logs no level-400 line, so only the error line is expected.
    refused("CardSwipe230", card_swipe_report(230),
            "Buffer was too small to be a card swipe buffer.", "");
    refused("Debug21", report_of(254, 21), "Buffer was too small to be a debug coordinate buffer.",
            "Debug Coordinate received of length: 21");
    // Unknown ids fail without a length log line, whatever their size.
    refused("UnknownId7", report_of(7, 16), "Unknown input report in buffer.", "");
    refused("UnknownId250", report_of(250, 16), "Unknown input report in buffer.", "");

    // The log reports the full received length of 64, even though only the first six bytes reach
    // the report.
    parsed(
        "Coordinate64", long_coordinate(),
        [](morvane_input_report &r) {
            r.coordinate.report_id = 1;
            r.coordinate.sample_info.common.down = 1;
            r.coordinate.sample_info.common.data_source = 16;
            r.coordinate.x = 0x1234;
            r.coordinate.y = 0xABCD;
        },
        "Input Coordinate received of length: 64");
    // 0xEE has bit 0 and bit 4 both clear, so down and data_source stay 0. The other set bits
    // leave no trace, and sample_info stays all zero.
    parsed(
        "CoordinateOtherFlagBitsIgnored",
        report_of(1, 6,
                  [](Bytes &b) {
                      b[1] = 0xEE;
                      put_le16(b, 2, 7);
                      put_le16(b, 4, 9);
                  }),
        [](morvane_input_report &r) {
            r.coordinate.report_id = 1;
            r.coordinate.x = 7;
            r.coordinate.y = 9;
        },
        "Input Coordinate received of length: 6");
    // The closed record has no region table, so the raw region byte 2 is stored as is.
    parsed(
        "ExtendedPlainWithoutTable",
        report_of(2, 7,
                  [](Bytes &b) {
                      b[1] = 0x10;
                      put_le16(b, 2, 300);
                      put_le16(b, 4, 40);
                      b[6] = 2;
                  }),
        [](morvane_input_report &r) {
            r.extended_coordinate.report_id = 2;
            r.extended_coordinate.sample_info.common.data_source = 16;
            r.extended_coordinate.x = 300;
            r.extended_coordinate.y = 40;
            r.extended_coordinate.region = 2;
        },
        "Input Extended Coordinate received of length: 7");
    // Byte 1 is data type 2 (scan) and byte 2 is sample info 0x11. Four little-endian words follow
    // at offsets 3, 5, 7 and 9 in the order x_max, x_min, y_max, y_min.
    parsed(
        "AdcScan",
        report_of(3, 11,
                  [](Bytes &b) {
                      b[1] = 2;
                      b[2] = 0x11;
                      put_le16(b, 3, 1000);
                      put_le16(b, 5, 10);
                      put_le16(b, 7, 2000);
                      put_le16(b, 9, 20);
                  }),
        [](morvane_input_report &r) {
            r.adc_values.report_id = 3;
            store_raw(r.adc_values.data_type, 2);
            auto &scan = r.adc_values.adc_data.scan_values;
            scan.sample_info.common.down = 1;
            scan.sample_info.common.data_source = 16;
            scan.x_max = 1000;
            scan.x_min = 10;
            scan.y_max = 2000;
            scan.y_min = 20;
        },
        "ADC Value received of length: 11");
    // Data type 3 reads byte 2 as the channel number and the four words as samples. 0xFFFF checks
    // that the full 16-bit range comes through.
    parsed(
        "AdcChannel",
        report_of(3, 11,
                  [](Bytes &b) {
                      b[1] = 3;
                      b[2] = 5;
                      put_le16(b, 3, 0x0102);
                      put_le16(b, 5, 0x0304);
                      put_le16(b, 7, 0x0506);
                      put_le16(b, 9, 0xFFFF);
                  }),
        [](morvane_input_report &r) {
            r.adc_values.report_id = 3;
            store_raw(r.adc_values.data_type, 3);
            auto &channel = r.adc_values.adc_data.channel_values;
            channel.channel_number = 5;
            channel.sample1 = 0x0102;
            channel.sample2 = 0x0304;
            channel.sample3 = 0x0506;
            channel.sample4 = 0xFFFF;
        },
        "ADC Value received of length: 11");
    // An unrecognised data type keeps only the type. The 0x77 bytes reach neither union view, so
    // the rest stays zero.
    parsed(
        "AdcUnknownDataType",
        report_of(3, 11,
                  [](Bytes &b) {
                      b[1] = 5;
                      for (size_t i = 2; i < 11; ++i) b[i] = 0x77;
                  }),
        [](morvane_input_report &r) {
            r.adc_values.report_id = 3;
            store_raw(r.adc_values.data_type, 5);
        },
        "ADC Value received of length: 11");
    parsed(
        "CardSwipe", card_swipe_report(231),
        [](morvane_input_report &r) {
            // The builder rebuilds the same 231 bytes because it receives only the report to fill.
            // Tracks are copied at their fixed widths from offsets 5, 84 and 124.
            const Bytes raw = card_swipe_report(231);
            auto &card = r.card_swipe;
            card.report_id = 12;
            store_raw(card.card_format, 1);
            store_raw(card.track1_status, 0);
            store_raw(card.track2_status, 1);
            store_raw(card.track3_status, 17);
            std::memcpy(card.track1, raw.data() + 5, 79);
            std::memcpy(card.track2, raw.data() + 84, 40);
            std::memcpy(card.track3, raw.data() + 124, 107);
        },
        "");
    // Byte 2 is sample info 0x01 (down only). Nine words follow at offsets 3 to 19 with value
    // 0x0100*(i+1)+i; for example i=0 gives 0x0100 and i=8 gives 0x0908. Byte 21 is the region.
    parsed(
        "DebugCoordinate",
        report_of(254, 22,
                  [](Bytes &b) {
                      b[1] = 0xFF;  // not read
                      b[2] = 0x01;
                      for (int i = 0; i < 9; ++i)
                          put_le16(b, 3 + 2 * i, static_cast<uint16_t>(0x0100 * (i + 1) + i));
                      b[21] = 9;
                  }),
        [](morvane_input_report &r) {
            auto &debug = r.debug_coordinate;
            debug.report_id = 254;
            debug.sample_info.common.down = 1;
            // The words map in order to offset, x_max, x_min, y_max, y_min, x_errcor, y_errcor,
            // x_mapped and y_mapped.
            debug.offset = 0x0100;
            debug.x_max = 0x0201;
            debug.x_min = 0x0302;
            debug.y_max = 0x0403;
            debug.y_min = 0x0504;
            debug.x_errcor = 0x0605;
            debug.y_errcor = 0x0706;
            debug.x_mapped = 0x0807;
            debug.y_mapped = 0x0908;
            debug.region = 9;
        },
        "Debug Coordinate received of length: 22");
    return cases;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {
  protected:
    // The library is initialised before capture starts and destroyed after it stops, so capture
    // covers only the test body.
    void SetUp() override {
        morvane_init();
        log.start(MORVANE_DEBUG_LEVEL_INFO);
    }
    void TearDown() override {
        log.stop();
        morvane_destroy();
    }
    LogCapture log;
};

TEST_P(ParseTable, GivesTheReportOrNullWithTheText) {
    const ParseCase &c = GetParam();
    morvane::testing::HandRecord record;  // closed: no buttons
    // The bytes are copied because the parse call takes a non-const pointer.
    Bytes bytes = c.bytes;
    morvane_input_report *report =
        morvane_parse_input_report(record.get(), bytes.data(), bytes.size());

    // The expected log lists the length line first and then the error line, in the order the parse
    // emits them.
    std::vector<std::string> expected_log;
    if (!c.log_line.empty())
        expected_log.push_back(c.log_line);
    if (!c.expected) {
        EXPECT_EQ(report, nullptr);
        EXPECT_STREQ(morvane_get_last_error(), c.error.c_str());
        expected_log.push_back("Error reported: " + c.error);
    } else {
        ASSERT_NE(report, nullptr);
        morvane_input_report expected;
        // The expected report is zeroed before the builder runs, so padding and unused union bytes
        // also match under memcmp.
        std::memset(&expected, 0, sizeof expected);
        c.expected(expected);
        EXPECT_EQ(std::memcmp(report, &expected, sizeof expected), 0);
        // A successful parse leaves the last error empty.
        EXPECT_STREQ(morvane_get_last_error(), "");
    }
    EXPECT_EQ(log.messages(), expected_log);
    morvane_free_input_report(report);
}

// The generator turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(RawReports, ParseTable, ::testing::ValuesIn(parse_cases()),
                         [](const auto &info) { return info.param.name; });

// This fixture has no log capture, for tests that check only results and error text.
class ParseInput : public ::testing::Test {
  protected:
    void SetUp() override { morvane_init(); }
    void TearDown() override { morvane_destroy(); }
};

// Both a null pointer with a non-zero length and a real byte with length 0 are refused with the
// same text. No device is needed to reach either check.
TEST_F(ParseInput, NullOrEmptyBufferIsRefused) {
    uint8_t byte = 1;
    EXPECT_EQ(morvane_parse_input_report(nullptr, nullptr, 6), nullptr);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Buffer passed into morvane_parse_input_report was null or empty.");
    // Clears the last error so that the second check proves the second call set the text again.
    morvane_report_error_internal("%s", "");
    EXPECT_EQ(morvane_parse_input_report(nullptr, &byte, 0), nullptr);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Buffer passed into morvane_parse_input_report was null or empty.");
}

// The same byte 0x11 is checked through the common, pen and touch views of the sample info. Bit 0
// shows as down, tip_switch and contact, and 16 lands in data_source or touch's reserved1.
TEST_F(ParseInput, SampleByte0x11GivesDownAndDataSourceInEveryView) {
    Bytes bytes = report_of(1, 6, [](Bytes &b) { b[1] = 0x11; });
    morvane_input_report *report = morvane_parse_input_report(nullptr, bytes.data(), bytes.size());
    ASSERT_NE(report, nullptr);
    const morvane_sample_info &info = report->coordinate.sample_info;
    EXPECT_EQ(info.common.down, 1);
    EXPECT_EQ(info.common.data_source, 16);
    EXPECT_EQ(info.pen.tip_switch, 1);
    EXPECT_EQ(info.pen.data_source, 16);
    EXPECT_EQ(info.touch.contact, 1);
    EXPECT_EQ(info.touch.contact_id, 0);
    EXPECT_EQ(info.touch.reserved1, 16);  // the same byte as data_source
    EXPECT_EQ(info.common.reserved1, 0);
    EXPECT_EQ(info.common.reserved2, 0);
    morvane_free_input_report(report);
}

TEST_F(ParseInput, CardSwipeTracksKeepTheirWidthsAndAreNotTerminated) {
    Bytes bytes = card_swipe_report(231);
    morvane_input_report *report = morvane_parse_input_report(nullptr, bytes.data(), bytes.size());
    ASSERT_NE(report, nullptr);
    const morvane_hid_input_card_swipe &card = report->card_swipe;
    EXPECT_EQ(sizeof card.track1, 79u);
    EXPECT_EQ(sizeof card.track2, 40u);
    EXPECT_EQ(sizeof card.track3, 107u);
    // bytes[83] is 'A'+(78%26) = 'A', which is non-zero. So the last track 1 byte is data and not
    // a terminator.
    EXPECT_EQ(card.track1[78], bytes[83]);
    EXPECT_NE(card.track1[78], 0);
    EXPECT_EQ(card.track2[0], bytes[84]);
    // bytes[230] is 0x80+106 = 0xEA, the final byte of the 231-byte report.
    EXPECT_EQ(card.track3[106], bytes[230]);
    EXPECT_EQ(raw_value(card.track3_status), 17);
    // A consumer bounded by the field width reads exactly the track.
    const std::string track2(reinterpret_cast<const char *>(card.track2), sizeof card.track2);
    EXPECT_EQ(track2, std::string(reinterpret_cast<const char *>(bytes.data() + 84), 40));
    morvane_free_input_report(report);
}

struct LengthCase {
    uint8_t id;
    size_t length;
    friend void PrintTo(const LengthCase &c, std::ostream *out) {
        *out << "id " << int{c.id} << " -> " << c.length;
    }
};

// Combines ParseInput's init and destroy with a LengthCase parameter.
class ExpectedLength : public ParseInput, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ExpectedLength, FollowsTheReportTable) {
    // A second byte follows the id, set to zero.
    uint8_t bytes[2] = {GetParam().id, 0};
    EXPECT_EQ(morvane_get_input_report_expected_length(bytes), GetParam().length);
    // A known id clears the error to empty, and an unknown id gives length 0 with the
    // unknown-report text.
    EXPECT_STREQ(morvane_get_last_error(),
                 GetParam().length == 0 ? "Unknown input report in buffer." : "");
}

// Ids 7, 0 and 250 are all outside the table and give 0.
INSTANTIATE_TEST_SUITE_P(Ids, ExpectedLength,
                         ::testing::Values(LengthCase{1, 6}, LengthCase{2, 7}, LengthCase{3, 11},
                                           LengthCase{12, 231}, LengthCase{254, 22},
                                           LengthCase{7, 0}, LengthCase{0, 0}, LengthCase{250, 0}));

TEST_F(ParseInput, ExpectedLengthOfNullIsZeroWithAnError) {
    EXPECT_EQ(morvane_get_input_report_expected_length(nullptr), 0u);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Buffer passed into morvane_get_input_report_expected_length was null.");
}

}  // namespace
