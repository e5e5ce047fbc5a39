// Font operations: lookup, measuring, baseline placement, glyph formats and
// alignment, with the default font and with small fonts made up here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/test_bitmap.h"
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-graphics.h"
#include "support/ascii_art.h"

namespace {

using morvane_test::TestBitmap;
using morvane_test::to_ascii_art;

constexpr morvane_gcolor kBlack = 0x000000FFu;
constexpr morvane_gcolor kWhite = 0xFFFFFFFFu;

// A zero-terminated code point string from ASCII or UTF-32 text.
std::vector<int32_t> text(std::u32string_view s) {
    std::vector<int32_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Bounding box of the non-white pixels: {left, top, right, bottom}, or all -1.
std::array<int, 4> ink_box(morvane_bitmap &bmp) {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            if (morvane_get_pixel(&bmp, x, y) == kWhite) {
                continue;
            }
            if (box[0] < 0 || x < box[0])
                box[0] = x;
            if (box[1] < 0)
                box[1] = y;
            if (x > box[2])
                box[2] = x;
            box[3] = y;
        }
    }
    return box;
}

struct MetricCase {
    const morvane_enhanced_font *font;
    std::u32string_view string;
    unsigned width, height;
};

void PrintTo(const MetricCase &c, std::ostream *os) {
    *os << c.string.size() << " code points, " << c.width << "x" << c.height;
}

class Metrics : public ::testing::TestWithParam<MetricCase> {};

TEST_P(Metrics, WidthAndHeight) {
    const MetricCase c = GetParam();
    const std::vector<int32_t> s = text(c.string);
    EXPECT_EQ(enhanced_get_string_width(c.font, s.data()), c.width);
    EXPECT_EQ(enhanced_get_string_height(c.font, s.data()), c.height);
}

INSTANTIATE_TEST_SUITE_P(Table, Metrics,
                         ::testing::Values(MetricCase{&morvane_default, U"A", 5, 5},
                                           // Ascent 5 from A, descent 1 from g.
                                           MetricCase{&morvane_default, U"Ag", 10, 6},
                                           MetricCase{&morvane_default, U"Hello", 19, 5},
                                           MetricCase{&morvane_default, U"", 0, 0},
                                           // Missing: measured as the box of code point 0.
                                           MetricCase{&morvane_default, U"\u4E00", 5, 6},
                                           // No glyph 0 in the monospaced fonts: nothing at all.
                                           MetricCase{&ubuntu_mono_e_12pt, U"\u4E00", 0, 0},
                                           MetricCase{&ubuntu_mono_e_12pt, U"A\u4E00A", 14, 12},
                                           MetricCase{&ubuntu_mono_e_30pt, U"Ab", 32, 31}));

TEST(EnhancedLookup, FallsBackToCodePointZeroOrNothing) {
    const morvane_font_char *box = enhanced_get_font_character(&morvane_default, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(enhanced_get_font_character(&morvane_default, 0x4E00), box);
    EXPECT_EQ(enhanced_get_font_character(&morvane_default, -5), box);
    EXPECT_EQ(enhanced_get_font_character(&ubuntu_mono_e_12pt, 0x4E00), nullptr);
    EXPECT_EQ(enhanced_get_font_character(nullptr, 'A'), nullptr);
    const morvane_font_char *a = enhanced_get_font_character(&morvane_default, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 5);
}

TEST(EnhancedString, Strlen32CountsUpToTheTerminator) {
    EXPECT_EQ(u_strlen32(text(U"").data()), 0);
    EXPECT_EQ(u_strlen32(text(U"Hello").data()), 5);
    EXPECT_EQ(u_strlen32(text(U"\u0416\u4E00\U0001F600").data()), 3);
    EXPECT_EQ(u_strlen32(nullptr), 0);
}

TEST(EnhancedDraw, CapitalAGolden) {
    TestBitmap b(6, 7);
    enhanced_draw_string(b.get(), &morvane_default, text(U"A").data(), 1, 1, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp),
              "......\n"
              "..##..\n"
              ".#..#.\n"
              ".####.\n"
              ".#..#.\n"
              ".#..#.\n"
              "......\n");
}

TEST(EnhancedDraw, GlyphsShareTheBaseline) {
    // g alone: its top row at y = 0, its last (descent) row at y = 4.
    TestBitmap g(5, 7);
    enhanced_draw_string(g.get(), &morvane_default, text(U"g").data(), 0, 0, kBlack);
    EXPECT_EQ(ink_box(g.bmp)[1], 0);
    EXPECT_EQ(ink_box(g.bmp)[3], 4);
    // After an A the g drops by one row: A's ascent is 5, g's 4.
    TestBitmap ag(12, 7);
    enhanced_draw_string(ag.get(), &morvane_default, text(U"Ag").data(), 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(ag.bmp, 5, 1, 4, 5), to_ascii_art(g.bmp, 0, 0, 4, 5));
    EXPECT_EQ(to_ascii_art(ag.bmp, 5, 0, 4, 1), "....\n");
    EXPECT_EQ(ink_box(ag.bmp)[3], 5);
}

TEST(EnhancedDraw, MissingCharactersDrawTheBoxOrNothing) {
    TestBitmap a(8, 8);
    enhanced_draw_char(a.get(), &morvane_default, 0x4E00, 1, 1, kBlack);
    EXPECT_EQ(to_ascii_art(a.bmp, 1, 1, 4, 6), "####\n#..#\n#..#\n#..#\n#..#\n####\n");
    TestBitmap b(20, 14);
    enhanced_draw_string(b.get(), &ubuntu_mono_e_12pt, text(U"\u4E00").data(), 0, 0, kBlack);
    EXPECT_EQ(ink_box(b.bmp)[0], -1);
    // No advance either: "A<missing>A" draws like "AA".
    TestBitmap c(20, 14);
    TestBitmap d(20, 14);
    enhanced_draw_string(c.get(), &ubuntu_mono_e_12pt, text(U"A\u4E00A").data(), 0, 0, kBlack);
    enhanced_draw_string(d.get(), &ubuntu_mono_e_12pt, text(U"AA").data(), 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(c.bmp), to_ascii_art(d.bmp));
}

// A one-glyph enhanced font over a glyph the test fills in.
struct OneGlyphFont {
    explicit OneGlyphFont(int bit_depth) : glyph(std::make_unique<morvane_font_char>()) {
        font.bitDepth = bit_depth;
        font.glyphCount = 1;
        font.indexes = &code_point;
        font.glyphs = glyph.get();
    }
    int32_t code_point = 'x';
    std::unique_ptr<morvane_font_char> glyph;
    morvane_enhanced_font font{};
};

TEST(GlyphFormat, OneBitRowsRunOnAcrossBytes) {
    // 3 x 3: rows #.#, .#., ..# are the bits 101 010 00|1.
    OneGlyphFont f(1);
    *f.glyph = morvane_font_char{3, 3, 0, 0, 2, {0xA8, 0x80}};
    TestBitmap b(3, 3);
    enhanced_draw_char(b.get(), &f.font, 'x', 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "#.#\n.#.\n..#\n");
    // With only one byte in use the last pixel has no data and stays clear.
    f.glyph->rasterLen = 1;
    TestBitmap c(3, 3);
    enhanced_draw_char(c.get(), &f.font, 'x', 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(c.bmp), "#.#\n.#.\n...\n");
}

TEST(GlyphFormat, BytePerPixelUsesTheValueAsTransparency) {
    OneGlyphFont f(8);
    *f.glyph = morvane_font_char{3, 1, 0, 0, 3, {0, 255, 127}};
    TestBitmap b(3, 1);
    enhanced_draw_char(b.get(), &f.font, 'x', 0, 0, 0x112233FFu);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 0), 0x112233FFu);
    EXPECT_EQ(morvane_get_pixel(b.get(), 1, 0), kWhite);
    EXPECT_EQ(morvane_get_pixel(b.get(), 2, 0), morvane_color_blend(0x11223380u, kWhite));
}

TEST(GlyphFormat, ReadsStopAtTheEndOfTheRaster) {
    // 50 x 40 one-bit pixels would need 250 bytes; a glyph holds 200, so
    // whatever rasterLen claims, only the first 32 rows have data.
    OneGlyphFont f(1);
    f.glyph->width = 50;
    f.glyph->height = 40;
    f.glyph->rasterLen = 250;
    for (uint8_t &byte : f.glyph->raster) {
        byte = 0xFF;
    }
    TestBitmap b(50, 40);
    enhanced_draw_char(b.get(), &f.font, 'x', 0, 0, kBlack);
    EXPECT_EQ((ink_box(b.bmp)), (std::array<int, 4>{0, 0, 49, 31}));
}

TEST(GlyphFormat, DescentBeyondTheHeightCountsAsTheHeight) {
    OneGlyphFont f(1);
    *f.glyph = morvane_font_char{2, 2, 9, 0, 1, {0xF0}};
    const std::vector<int32_t> s = text(U"x");
    EXPECT_EQ(enhanced_get_string_height(&f.font, s.data()), 2u);
    TestBitmap b(3, 4);
    enhanced_draw_string(b.get(), &f.font, s.data(), 0, 1, kBlack);
    // Ascent 0: the baseline is the line's top, the glyph hangs below it.
    EXPECT_EQ(to_ascii_art(b.bmp), "...\n##.\n##.\n...\n");
}

struct AlignCase {
    morvane_string_alignment h, v;
    int x0, y0, x1, y1;
    int left, top;  // where the ink of "Hello" starts
};

void PrintTo(const AlignCase &c, std::ostream *os) {
    *os << "align " << c.h << "/" << c.v << " in (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << ","
        << c.y1 << ")";
}

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, TextStartsWhereItsAlignmentPutsIt) {
    const AlignCase c = GetParam();
    TestBitmap b(120, 40);
    enhanced_draw_string_aligned(b.get(), &morvane_default, text(U"Hello").data(), c.x0, c.y0, c.x1,
                                 c.y1, c.h, c.v, kBlack);
    const std::array<int, 4> box = ink_box(b.bmp);
    EXPECT_EQ(box[0], c.left);
    EXPECT_EQ(box[1], c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Alignment,
    ::testing::Values(
        // 19 x 5 text in 0..100: middle 50 - 9 = 41, end 100 - 19 = 81.
        AlignCase{MORVANE_ALIGN_MIDDLE, MORVANE_ALIGN_BEGIN, 0, 0, 100, 20, 41, 0},
        AlignCase{MORVANE_ALIGN_END, MORVANE_ALIGN_BEGIN, 0, 0, 100, 20, 81, 0},
        AlignCase{MORVANE_ALIGN_BEGIN, MORVANE_ALIGN_BEGIN, 3, 4, 100, 20, 3, 4},
        // Vertically: middle 10 - 2 = 8, end 20 - 5 = 15.
        AlignCase{MORVANE_ALIGN_BEGIN, MORVANE_ALIGN_MIDDLE, 0, 0, 100, 20, 0, 8},
        AlignCase{MORVANE_ALIGN_BEGIN, MORVANE_ALIGN_END, 0, 0, 100, 20, 0, 15},
        // Corners given the other way round align the same.
        AlignCase{MORVANE_ALIGN_MIDDLE, MORVANE_ALIGN_MIDDLE, 100, 20, 0, 0, 41, 8},
        AlignCase{MORVANE_ALIGN_END, MORVANE_ALIGN_END, 100, 20, 0, 0, 81, 15},
        // Any other value aligns at the start (3 is the one other value the
        // enumeration holds in C++); nothing is clipped to the box.
        AlignCase{static_cast<morvane_string_alignment>(3), MORVANE_ALIGN_BEGIN, 5, 5, 10, 6, 5,
                  5}));

// A fixed-size font of 3 x 3 cells with glyphs for 'A' and for byte 0xC4.
struct FixedFont {
    FixedFont(int bit_depth, int byte_len) {
        font.charWidth = 3;
        font.charHeight = 3;
        font.bitDepth = bit_depth;
        font.glyphCount = 2;
        font.charByteLen = byte_len;
        font.indexes = indexes.data();
        font.glyphs = glyphs.data();
    }
    std::array<uint8_t, 2> indexes = {'A', 0xC4};
    std::vector<uint8_t> glyphs;
    morvane_font font{};
};

TEST(FixedFont, LookupComparesUnsignedBytes) {
    FixedFont f(1, 2);
    f.glyphs = {0xA8, 0x80, 0x55, 0x00};
    f.font.glyphs = f.glyphs.data();
    EXPECT_EQ(morvane_font_char_lookup(&f.font, 'A'), f.glyphs.data());
    EXPECT_EQ(morvane_font_char_lookup(&f.font, static_cast<char>(0xC4)), f.glyphs.data() + 2);
    EXPECT_EQ(morvane_font_char_lookup(&f.font, 'B'), nullptr);
    EXPECT_EQ(morvane_font_char_lookup(nullptr, 'A'), nullptr);
}

TEST(FixedFont, StringsAdvanceByTheCellEvenWithoutGlyph) {
    FixedFont f(1, 2);
    f.glyphs = {0xA8, 0x80, 0xFF, 0x80};
    f.font.glyphs = f.glyphs.data();
    TestBitmap b(10, 3);
    const char s[] = {'A', 'z', static_cast<char>(0xC4), 0};
    morvane_draw_string(b.get(), &f.font, s, 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "#.#...###.\n.#....###.\n..#...###.\n");
}

TEST(FixedFont, GlyphReadsStopAtCharByteLen) {
    FixedFont f(1, 1);
    f.glyphs = {0xFF, 0xFF};
    f.font.glyphs = f.glyphs.data();
    TestBitmap b(3, 3);
    morvane_draw_char(b.get(), &f.font, 'A', 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "###\n###\n##.\n");
}

TEST(FixedFont, BytePerPixelGlyphs) {
    FixedFont f(8, 9);
    f.glyphs = std::vector<uint8_t>(18, 255);
    f.glyphs[0] = 0;
    f.glyphs[4] = 0;
    f.glyphs[8] = 0;
    f.font.glyphs = f.glyphs.data();
    TestBitmap b(3, 3);
    morvane_draw_char(b.get(), &f.font, 'A', 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "#..\n.#.\n..#\n");
}

TEST(FixedFont, AlignedUsesByteLengthTimesCellWidth) {
    FixedFont f(1, 2);
    f.glyphs = {0xFF, 0x80, 0xFF, 0x80};
    f.font.glyphs = f.glyphs.data();
    TestBitmap b(30, 12);
    // "AA": 6 x 3 in the box 20..0 x 10..0 (corners reversed): middle gives
    // x = 10 - 3 = 7, y = 5 - 1 = 4.
    morvane_draw_string_aligned(b.get(), &f.font, "AA", 20, 10, 0, 0, MORVANE_ALIGN_MIDDLE,
                                MORVANE_ALIGN_MIDDLE, kBlack);
    EXPECT_EQ((ink_box(b.bmp)), (std::array<int, 4>{7, 4, 12, 6}));
    TestBitmap e(30, 12);
    morvane_draw_string_aligned(e.get(), &f.font, "AA", 0, 0, 20, 10, MORVANE_ALIGN_END,
                                MORVANE_ALIGN_END, kBlack);
    EXPECT_EQ((ink_box(e.bmp)), (std::array<int, 4>{14, 7, 19, 9}));
}

}  // namespace
