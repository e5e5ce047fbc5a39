// The layout machinery: decode, encode and print driven by one field table.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "reports/report_layout.h"
#include "support/byte_helpers.h"
#include "support/output_capture.h"

namespace morvane::report {
namespace {

// The value 200 checks that a single wire byte lands in an enum member.
enum SampleKind { kKindNone = 0, kKindBig = 200 };

// Members of several widths and signs, one per kind of field. report_id is not in the table, so
// decode and encode leave it alone.
struct Sample {
    uint8_t report_id;
    uint16_t width;
    int16_t offset;
    unsigned long output;
    uint32_t plain32;
    uint8_t mode;
    uint8_t enabled;
    uint8_t save;
    uint32_t sign16;
    SampleKind kind;
    char text[8];
};

// Byte 0 plus 24 payload bytes. The text field covers bytes 17 to 24.
constexpr size_t kSampleLength = 25;

// Byte 13 packs three settings: enabled in bit 0, mode in bits 1 and 2, save in bit 7.
constexpr Field kSampleFields[] = {
    {"width", MORVANE_MEMBER(Sample, width), le16_at(1), Print::HU},
    {"offset", MORVANE_MEMBER(Sample, offset), le16_signed_at(3), Print::HI},
    {"output", MORVANE_MEMBER(Sample, output), le32_signed_at(5), Print::Hex04L},
    {"plain32", MORVANE_MEMBER(Sample, plain32), le32_at(9), Print::U},
    {"mode", MORVANE_MEMBER(Sample, mode), bits_at(13, 1, 2), Print::HHU},
    {"enabled", MORVANE_MEMBER(Sample, enabled), flag_at(13, 0), Print::HHU},
    {"save", MORVANE_MEMBER(Sample, save), flag_at(13, 7), Print::HHU},
    {"sign16", MORVANE_MEMBER(Sample, sign16), le16_signed_at(14), Print::U},
    {"kind", MORVANE_MEMBER(Sample, kind), u8_at(16), Print::HHU},
    {"text", MORVANE_MEMBER(Sample, text), bytes_at(17, 8)},
};

using Wire = std::array<uint8_t, kSampleLength>;

// Zeroing with memset also clears padding, so the memcmp in the round-trip test compares only real
// data.
Sample zero_sample() {
    Sample sample;
    std::memset(&sample, 0, sizeof sample);
    return sample;
}

TEST(LayoutDecode, ReadsEveryFieldFromItsBytes) {
    // 0xFE 0xFF is -2, and 0x02 0 0 0x40 is 0x40000002. In 0xFD, bit 0 and bit 7 are set and bits
    // 1 and 2 read as binary 10, which is 2. 0x00 0x80 is -32768, and 0xC8 is 200.
    const Wire wire = {0x2A, 0x34, 0x12, 0xFE, 0xFF, 0x02, 0x00, 0x00, 0x40, 0x78, 0x56, 0x34, 0x12,
                       0xFD, 0x00, 0x80, 0xC8, 'h',  'e',  'l',  'l',  'o',  0,    0,    0};
    Sample sample = zero_sample();
    decode(kSampleFields, wire.data(), &sample);
    EXPECT_EQ(sample.report_id, 0) << "report_id is the caller's";
    EXPECT_EQ(sample.width, 0x1234);
    EXPECT_EQ(sample.offset, -2);
    EXPECT_EQ(sample.output, 0x40000002UL);
    EXPECT_EQ(sample.plain32, 0x12345678u);
    EXPECT_EQ(sample.mode, 2) << "bits 1-2 of 0xFD";
    EXPECT_EQ(sample.enabled, 1);
    EXPECT_EQ(sample.save, 1);
    EXPECT_EQ(sample.sign16, 0xFFFF8000u) << "16 wire bits sign-extended into 32";
    EXPECT_EQ(sample.kind, kKindBig);
    EXPECT_STREQ(sample.text, "hello");
}

TEST(LayoutDecode, SignExtendsA32BitWireValueIntoALong) {
    Wire wire{};
    // 0xFFFFFFFF is -1 as a signed 32-bit value, which fills an unsigned long with ones.
    wire[5] = wire[6] = wire[7] = wire[8] = 0xFF;
    Sample sample = zero_sample();
    decode(kSampleFields, wire.data(), &sample);
    EXPECT_EQ(sample.output, ~0UL);
}

TEST(LayoutEncode, WritesEveryFieldAndLeavesOtherBytesZero) {
    Sample sample = zero_sample();
    sample.report_id = 99;
    sample.width = 0x1234;
    sample.offset = -2;
    // Whatever the helper adds above 32 bits, the expected wire holds only 0x40000002 in bytes 5
    // to 8.
    sample.output = test_support::with_high_bits(0x40000002);
    sample.plain32 = 0x12345678u;
    sample.mode = 3;
    sample.enabled = 1;
    sample.save = 1;
    sample.sign16 = 0xFFFF8000u;
    sample.kind = kKindBig;
    // Copies "hi" with its NUL. The remaining text bytes stay zero.
    std::memcpy(sample.text, "hi", 3);
    Wire wire{};
    encode(kSampleFields, &sample, wire.data());
    // Byte 0 stays 0 although report_id is 99. Byte 13 is 0x80 | (3 << 1) | 1 = 0x87.
    const Wire expected = {0,    0x34, 0x12, 0xFE, 0xFF, 0x02, 0x00, 0x00, 0x40,
                           0x78, 0x56, 0x34, 0x12, 0x87, 0x00, 0x80, 0xC8, 'h',
                           'i',  0,    0,    0,    0,    0,    0};
    EXPECT_EQ(wire, expected);
}

// The three byte-13 settings and the exact byte 13 that encode must produce from them.
struct MaskCase {
    uint8_t mode, enabled, save;
    uint8_t byte13;
};

void PrintTo(const MaskCase &c, std::ostream *os) {
    *os << "mode " << int(c.mode) << ", enabled " << int(c.enabled) << ", save " << int(c.save);
}

class LayoutMaskTest : public ::testing::TestWithParam<MaskCase> {};

// An out-of-range value never reaches a neighbouring setting.
TEST_P(LayoutMaskTest, MultiBitFieldsAreMaskedAndFlagsWrittenAsZeroOrOne) {
    const MaskCase c = GetParam();
    Sample sample = zero_sample();
    sample.mode = c.mode;
    sample.enabled = c.enabled;
    sample.save = c.save;
    Wire wire{};
    encode(kSampleFields, &sample, wire.data());
    EXPECT_EQ(wire[13], c.byte13);
}

// Mode 0xFF is masked to 3 and gives 0x06. Mode 4 is binary 100 and masks to 0. An enabled of 2 is
// written as bit 0, and a save of 0x80 as bit 7.
INSTANTIATE_TEST_SUITE_P(Encode, LayoutMaskTest,
                         ::testing::Values(MaskCase{0, 0, 0, 0x00}, MaskCase{1, 0, 0, 0x02},
                                           MaskCase{3, 1, 1, 0x87}, MaskCase{0xFF, 0, 0, 0x06},
                                           MaskCase{4, 0, 0, 0x00}, MaskCase{0, 2, 0, 0x01},
                                           MaskCase{0, 0, 0x80, 0x80}));

// Each value fits its wire field, and zeroed padding plus an untouched report_id let one memcmp
// compare the whole record.
TEST(LayoutEncode, DecodeOfEncodeGivesTheRecordBack) {
    Sample sample = zero_sample();
    sample.width = 640;
    sample.offset = -300;
    sample.output = 0x12345678UL;
    sample.plain32 = 4000000000u;
    sample.mode = 2;
    sample.save = 1;
    sample.sign16 = 5;
    sample.kind = kKindBig;
    std::memcpy(sample.text, "abcdefgh", 8);
    Wire wire{};
    encode(kSampleFields, &sample, wire.data());
    Sample back = zero_sample();
    decode(kSampleFields, wire.data(), &back);
    EXPECT_EQ(std::memcmp(&back, &sample, sizeof sample), 0);
}

struct Styles {
    uint8_t report_id;
    uint16_t wide;
    int16_t negative;
    uint32_t big;
    unsigned long huge;
    uint8_t small;
};

// One member is printed in several styles. The Print::None entry must produce no line at all.
constexpr Field kStyleFields[] = {
    {"report_id", MORVANE_MEMBER(Styles, report_id), u8_at(0), Print::HHU},
    {"hhu", MORVANE_MEMBER(Styles, wide), le16_at(1), Print::HHU},
    {"hu", MORVANE_MEMBER(Styles, wide), le16_at(1), Print::HU},
    {"hi", MORVANE_MEMBER(Styles, negative), le16_signed_at(3), Print::HI},
    {"u", MORVANE_MEMBER(Styles, big), le32_at(5), Print::U},
    {"d", MORVANE_MEMBER(Styles, negative), le16_signed_at(3), Print::D},
    {"ld", MORVANE_MEMBER(Styles, huge), le32_signed_at(9), Print::LD},
    {"lu", MORVANE_MEMBER(Styles, huge), le32_signed_at(9), Print::LU},
    {"hex02", MORVANE_MEMBER(Styles, small), u8_at(13), Print::Hex02},
    {"hex04", MORVANE_MEMBER(Styles, small), u8_at(13), Print::Hex04},
    {"hex04l", MORVANE_MEMBER(Styles, big), le32_at(5), Print::Hex04L},
    {"hidden", MORVANE_MEMBER(Styles, big), le32_at(5), Print::None},
};

// Labels are right-aligned to 8 columns, so "report_id", which is longer, is printed without
// padding.
constexpr Layout kStyleLayout = {7, 14, "styles structure:", 8, kStyleFields};

std::string printed(const void *record) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    print(kStyleLayout, record);
    return captured.finish();
}

TEST(LayoutPrint, EveryStyleIsOnePrintfConversion) {
    // hhu of 0x1234 shows only the low byte, 0x34 = 52. 4000000000 is 0xee6b2800 in hex. ~0UL
    // prints -1 as ld and the type's maximum as lu.
    const Styles styles = {7, 0x1234, -2, 4000000000u, ~0UL, 0x0A};
    EXPECT_EQ(printed(&styles),
              "styles structure:\n"
              "report_id = 7\n"
              "     hhu = 52\n"
              "      hu = 4660\n"
              "      hi = -2\n"
              "       u = 4000000000\n"
              "       d = -2\n"
              "      ld = -1\n"
              "      lu = " +
                  std::to_string(~0UL) +  // the width of unsigned long
                  "\n"
                  "   hex02 = 0x0a\n"
                  "   hex04 = 0x000a\n"
                  "  hex04l = 0xee6b2800\n");
}

TEST(LayoutPrint, NullRecordPrintsHeaderAndNull) {
    EXPECT_EQ(printed(nullptr), "styles structure:\n  NULL\n");
}

TEST(LayoutPrint, ByteArraysAreLeftToTheirOwnLines) {
    Sample sample = zero_sample();
    std::memset(sample.text, 'x', sizeof sample.text);
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    // Field 9 is the text array. print_field must write nothing for it, even with a label width of
    // 6.
    print_field(kSampleFields[9], 6, &sample);
    EXPECT_EQ(captured.finish(), "");
}

}  // namespace
}  // namespace morvane::report
