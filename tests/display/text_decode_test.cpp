// Decoding text into code points, and measuring it in the device's font.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/display_fixture.h"

namespace morvane::display_test {
namespace {

// The decoded code points, or nullopt-like {-1} when decoding failed; also
// checks the terminator and the stored count.
std::vector<int32_t> decode(const std::string &bytes, const char *encoding) {
    // -7 shows that a failing call writes the count too, setting it to 0.
    int32_t count = -7;
    int32_t *points =
        parse_string_encoding(bytes.data(), static_cast<int32_t>(bytes.size()), encoding, &count);
    if (points == nullptr) {
        EXPECT_EQ(count, 0);
        return {-1};
    }
    std::vector<int32_t> result(points, points + count);
    // The array holds one entry past count, a terminating zero.
    EXPECT_EQ(points[count], 0) << "zero-terminated";
    // The caller owns the returned array and releases it with free.
    std::free(points);
    return result;
}

using ::testing::ElementsAre;

TEST(ParseStringEncoding, DecodesUtf8) {
    // C3 A9 decodes to U+00E9 and E2 82 AC to U+20AC.
    EXPECT_THAT(decode("H\xC3\xA9\xE2\x82\xAC", "utf-8"), ElementsAre('H', 0xE9, 0x20AC));
}

TEST(ParseStringEncoding, DecodesLatin1) {
    EXPECT_THAT(decode("\xE9t\xE9", "ISO-8859-1"), ElementsAre(0xE9, 't', 0xE9));
}

TEST(ParseStringEncoding, DecodesUtf16ByItsByteOrderMark) {
    // FF FE marks little-endian and FE FF big-endian; the mark itself is not returned as a code
    // point.
    EXPECT_THAT(decode(std::string("\xFF\xFEH\0\xAC\x20", 6), "UTF-16"), ElementsAre('H', 0x20AC));
    EXPECT_THAT(decode(std::string("\xFE\xFF\0H\x20\xAC", 6), "UTF-16"), ElementsAre('H', 0x20AC));
}

TEST(ParseStringEncoding, ACodePointZeroEndsTheText) {
    // Decoding stops at the first code point 0, so 'c' and 'd' are dropped even though the length
    // covers them.
    EXPECT_THAT(decode(std::string("ab\0cd", 5), "utf-8"), ElementsAre('a', 'b'));
}

TEST(ParseStringEncoding, StatefulEncodingsDecodeOnceInTheirOwnState) {
    // SCSU: U+0080 from the default window, then window 0 moves to U+0400,
    // then a code point 0 ends the text. Decoding the bytes a second time
    // in the moved window would read U+0400 instead of U+0080.
    EXPECT_THAT(decode(std::string("\x80\x18\x08\0\x41", 5), "SCSU"), ElementsAre(0x80));
    // UTF-7 shifts into base64 and back.
    EXPECT_THAT(decode("A+ImIDkQ.", "UTF-7"), ElementsAre('A', 0x2262, 0x0391, '.'));
}

TEST(ParseStringEncoding, FailsForTextsThatDoNotDecode) {
    int32_t count = -7;
    EXPECT_EQ(parse_string_encoding("Hello", 5, "no-such-encoding", &count), nullptr);
    EXPECT_EQ(count, 0);
    // Empty input, a null pointer with either length, and a negative length all fail the same way
    // as an unknown encoding.
    EXPECT_EQ(parse_string_encoding("", 0, "utf-8", &count), nullptr) << "ICU refuses no input";
    EXPECT_EQ(parse_string_encoding(nullptr, 0, "utf-8", &count), nullptr);
    EXPECT_EQ(parse_string_encoding(nullptr, 4, "utf-8", &count), nullptr);
    EXPECT_EQ(parse_string_encoding("Hello", -1, "utf-8", &count), nullptr);
}

TEST(ParseStringEncoding, ATextStartingWithCodePointZeroDecodesToNothing) {
    // Unlike a failure, this returns an array, holding zero code points before its terminator.
    EXPECT_TRUE(decode(std::string("\0a", 2), "utf-8").empty());
}

TEST(ParseStringEncoding, AWarningFromTheConverterFailsTheText) {
    UErrorCode status = U_ZERO_ERROR;
    // Probes whether this ICU reports a warning status on opening the converter; the test only
    // means something when it does.
    UConverter *converter = ucnv_open("ISO-2022-JP", &status);
    if (converter != nullptr)
        ucnv_close(converter);
    if (status == U_ZERO_ERROR)
        GTEST_SKIP() << "this ICU opens the name without a warning";
    int32_t count = -7;
    // A warning status, not only an error, makes the whole decode fail.
    EXPECT_EQ(parse_string_encoding("abc", 3, "ISO-2022-JP", &count), nullptr);
}

class MeasureTest : public DisplayTest {};

TEST_F(MeasureTest, MeasuresUtf8InTheDevicesFont) {
    // In the default font "Hello" is 19 pixels wide and 5 high; adding "g" raises the height to 6.
    EXPECT_EQ(morvane_measure_text_width(device, "Hello"), 19u);
    EXPECT_EQ(morvane_measure_text_height(device, "Hello"), 5u);
    EXPECT_EQ(morvane_measure_text_width(device, "A"), 5u);
    EXPECT_EQ(morvane_measure_text_height(device, "Ag"), 6u);
    EXPECT_TRUE(pad->log().empty()) << "measuring never talks to the pad";
}

TEST_F(MeasureTest, MeasuresEncodedText) {
    const std::string utf16("\xFF\xFEH\0e\0l\0l\0o\0", 12);
    // 12 bytes: the little-endian mark plus five two-byte characters.
    EXPECT_EQ(morvane_measure_text_width_encoding(device, utf16.data(), 12, "UTF-16"), 19u);
    EXPECT_EQ(morvane_measure_text_height_encoding(device, utf16.data(), 12, "UTF-16"), 5u);
    // The Latin-1 bytes and their UTF-8 spelling decode to the same code points, so they measure
    // the same.
    EXPECT_EQ(morvane_measure_text_width_encoding(device, "\xC9t\xE9", 3, "ISO-8859-1"),
              morvane_measure_text_width(device, "\xC3\x89t\xC3\xA9"));
}

TEST_F(MeasureTest, ATextThatDoesNotDecodeMeasuresZero) {
    // Empty and null texts do not decode, so they measure 0 rather than failing.
    EXPECT_EQ(morvane_measure_text_width(device, ""), 0u);
    EXPECT_EQ(morvane_measure_text_height(device, ""), 0u);
    EXPECT_EQ(morvane_measure_text_width(device, nullptr), 0u);
    EXPECT_EQ(morvane_measure_text_height(device, nullptr), 0u);
    EXPECT_EQ(morvane_measure_text_width_encoding(device, "Hello", 5, "no-such-encoding"), 0u);
    EXPECT_EQ(morvane_measure_text_height_encoding(device, "Hello", 5, "no-such-encoding"), 0u);
    EXPECT_EQ(morvane_measure_text_width_encoding(device, nullptr, 5, "utf-8"), 0u);
}

TEST_F(MeasureTest, MeasuresWithTheFontOfTheRecord) {
    // Measuring reads the font from the device record, so replacing it changes the result: 7
    // pixels per glyph, 12 high.
    device->font = const_cast<morvane_enhanced_font *>(&ubuntu_mono_e_12pt);
    EXPECT_EQ(morvane_measure_text_width(device, "Hello"), 5u * 7u);
    EXPECT_EQ(morvane_measure_text_height(device, "Hello"), 12u);
}

}  // namespace
}  // namespace morvane::display_test
