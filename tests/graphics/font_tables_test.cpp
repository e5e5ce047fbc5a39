// Invariants of the shipped font tables: coverage, order, metrics, formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "morvane/morvane-fonts.h"

namespace {

// Both ends are included; first greater than last gives an empty vector.
std::vector<int32_t> range(int32_t first, int32_t last) {
    std::vector<int32_t> v;
    for (int32_t cp = first; cp <= last; ++cp) {
        v.push_back(cp);
    }
    return v;
}

// Code point 0 comes first, then the ranges in ascending order, matching the table's sorted
// lookup: 1 + 95 + 224 + 1 + 156 + 44 + 2 + 1 + 1 + 4 = 529 code points.
std::vector<int32_t> default_coverage() {
    std::vector<int32_t> cps = {0};
    for (auto [first, last] : std::vector<std::pair<int32_t, int32_t>>{{0x20, 0x7E},
                                                                       {0xA0, 0x17F},
                                                                       {0x192, 0x192},
                                                                       {0x400, 0x49B},
                                                                       {0x1E00, 0x1E2B},
                                                                       {0x1EC8, 0x1EC9},
                                                                       {0x20A7, 0x20A7},
                                                                       {0x20AC, 0x20AC},
                                                                       {0x2190, 0x2193}}) {
        const std::vector<int32_t> r = range(first, last);
        cps.insert(cps.end(), r.begin(), r.end());
    }
    return cps;
}

// The monospaced tables lack code point 0 and U+00A0, leaving 527 code points in the same order.
std::vector<int32_t> mono_coverage() {
    std::vector<int32_t> cps = default_coverage();
    std::erase_if(cps, [](int32_t cp) { return cp == 0 || cp == 0xA0; });
    return cps;
}

// Copies the lookup table so it can be compared with a whole expected list at once.
std::vector<int32_t> indexes_of(const morvane_enhanced_font &font) {
    return {font.indexes, font.indexes + font.glyphCount};
}

const morvane_font_char &glyph(const morvane_enhanced_font &font, int32_t cp) {
    const morvane_font_char *g = enhanced_get_font_character(&font, cp);
    // Non-fatal, so the test records the missing glyph and carries on; for the default font,
    // lookup of an unknown code point yields glyph 0.
    EXPECT_NE(g, nullptr);
    return *g;
}

// Looks only at the first rasterLen bytes, the ones holding pixel data.
bool any_pixel(const morvane_font_char &g) {
    return std::any_of(g.raster, g.raster + g.rasterLen, [](uint8_t b) { return b != 0; });
}

// The raster holds exactly width x height bits: rasterLen is their byte
// count, and the padding bits of the last byte and all later bytes are clear.
void expect_exact_raster(const morvane_font_char &g, int32_t cp) {
    // Bits run on across rows, most significant first; e.g. 4 x 5 gives 20 bits, rasterLen 3, and
    // the low 4 bits of the last byte (mask 0xFF >> 4 = 0x0F) must be clear.
    const unsigned bits = unsigned{g.width} * g.height;
    EXPECT_EQ(g.rasterLen, (bits + 7) / 8) << "U+" << std::hex << cp;
    if (bits % 8 != 0 && g.rasterLen > 0) {
        EXPECT_EQ(g.raster[g.rasterLen - 1] & (0xFF >> (bits % 8)), 0) << "U+" << std::hex << cp;
    }
    // Checks the rest of the fixed-size raster array up to its capacity; fatal on the first stray
    // byte to avoid a flood of failures.
    for (std::size_t i = g.rasterLen; i < sizeof g.raster; ++i) {
        ASSERT_EQ(g.raster[i], 0) << "U+" << std::hex << cp;
    }
}

TEST(DefaultFont, CoversExactlyItsCodePointsInOrder) {
    EXPECT_EQ(morvane_default.bitDepth, 1);
    EXPECT_EQ(morvane_default.glyphCount, 529);
    // The font must point straight at the exported lookup and data arrays, not at copies.
    EXPECT_EQ(morvane_default.indexes, morvane_default_lookup);
    EXPECT_EQ(morvane_default.glyphs, morvane_default_data);
    EXPECT_EQ(indexes_of(morvane_default), default_coverage());
}

TEST(DefaultFont, MetricsStayWithinTheirEnvelope) {
    int ascii_width4 = 0;
    int ascii_max_ascent = 0;
    int ascii_max_descent = 0;
    for (int i = 0; i < morvane_default.glyphCount; ++i) {
        const int32_t cp = morvane_default.indexes[i];
        const morvane_font_char &g = morvane_default.glyphs[i];
        SCOPED_TRACE("U+" + std::to_string(cp));
        EXPECT_GE(g.width, 1);
        EXPECT_LE(g.width, 9);
        EXPECT_GE(g.height, 1);
        EXPECT_LE(g.height, 10);
        EXPECT_LE(g.decent, 3);
        EXPECT_LE(g.decent, g.height);
        EXPECT_LE(g.rasterLen, 9u);
        expect_exact_raster(g, cp);
        // Only U+00A8 and U+00B8 carry the combine flag in the default font.
        EXPECT_EQ(g.combine, (cp == 0xA8 || cp == 0xB8) ? 1 : 0);
        // Printable ASCII has a tighter envelope: at most 5 wide, with its ascent and descent
        // collected for the checks after the loop.
        if (cp >= 0x20 && cp <= 0x7E) {
            EXPECT_LE(g.width, 5);
            ascii_width4 += g.width == 4 ? 1 : 0;
            ascii_max_ascent = std::max(ascii_max_ascent, g.height - g.decent);
            ascii_max_descent = std::max<int>(ascii_max_descent, g.decent);
        }
        // Every glyph but the two spaces draws something.
        if (cp != 0x20 && cp != 0xA0) {
            EXPECT_TRUE(any_pixel(g));
        }
    }
    // More than half of the 95 printable ASCII glyphs are 4 wide; 95 / 2 is 47 in integer
    // arithmetic, so at least 48.
    EXPECT_GT(ascii_width4, 95 / 2);
    EXPECT_EQ(ascii_max_ascent, 6);
    EXPECT_EQ(ascii_max_descent, 2);
}

// An empty raster means only the size and descent are checked for that code point.
struct PinnedGlyph {
    int32_t cp;
    int width, height, descent;
    std::vector<uint8_t> raster;
};

// Names the parameter by its code point in failure messages instead of a byte dump.
void PrintTo(const PinnedGlyph &p, std::ostream *os) {
    *os << "U+" << std::hex << p.cp;
}

class DefaultFontPinned : public ::testing::TestWithParam<PinnedGlyph> {};

TEST_P(DefaultFontPinned, GlyphIsAsDrawn) {
    const PinnedGlyph p = GetParam();
    const morvane_font_char &g = glyph(morvane_default, p.cp);
    EXPECT_EQ(g.width, p.width);
    EXPECT_EQ(g.height, p.height);
    EXPECT_EQ(g.decent, p.descent);
    if (!p.raster.empty()) {
        EXPECT_EQ(std::vector<uint8_t>(g.raster, g.raster + g.rasterLen), p.raster);
    }
}

// Glyph 0, the box used for missing code points, and 'A' are pinned byte for byte; the space is 2
// x 1 with one zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultFontPinned,
    ::testing::Values(PinnedGlyph{0, 4, 6, 1, {0xF9, 0x99, 0x9F}},
                      PinnedGlyph{'A', 4, 5, 0, {0x69, 0xF9, 0x90}}, PinnedGlyph{'g', 4, 5, 1, {}},
                      PinnedGlyph{' ', 2, 1, 0, {0x00}}, PinnedGlyph{'H', 4, 5, 0, {}},
                      PinnedGlyph{'e', 4, 4, 0, {}}, PinnedGlyph{'l', 1, 5, 0, {}},
                      PinnedGlyph{'o', 4, 4, 0, {}}));

// raster_len is the byte count of width x height bits, e.g. 6 x 12 = 72 bits gives 9 and 12 x 25 =
// 300 bits gives 38.
struct MonoCase {
    const morvane_enhanced_font *font;
    int width, height, descent;
    unsigned raster_len;
};

void PrintTo(const MonoCase &c, std::ostream *os) {
    *os << c.width << "x" << c.height;
}

class MonoFont : public ::testing::TestWithParam<MonoCase> {};

// Every glyph of a monospaced table has exactly the cell size and descent of its case, never
// combines, and only the space may be blank.
TEST_P(MonoFont, EveryGlyphFillsTheCell) {
    const MonoCase c = GetParam();
    EXPECT_EQ(c.font->bitDepth, 1);
    EXPECT_EQ(c.font->glyphCount, 527);
    EXPECT_EQ(indexes_of(*c.font), mono_coverage());
    for (int i = 0; i < c.font->glyphCount; ++i) {
        const int32_t cp = c.font->indexes[i];
        const morvane_font_char &g = c.font->glyphs[i];
        SCOPED_TRACE("U+" + std::to_string(cp));
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.decent, c.descent);
        EXPECT_EQ(g.rasterLen, c.raster_len);
        EXPECT_EQ(g.combine, 0);
        expect_exact_raster(g, cp);
        if (cp != 0x20) {
            EXPECT_TRUE(any_pixel(g));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, MonoFont,
                         ::testing::Values(MonoCase{&ubuntu_mono_e_12pt, 6, 12, 2, 9},
                                           MonoCase{&ubuntu_mono_e_16pt, 8, 17, 3, 17},
                                           MonoCase{&ubuntu_mono_e_24pt, 12, 25, 5, 38},
                                           MonoCase{&ubuntu_mono_e_30pt, 15, 31, 6, 59}));

}  // namespace
