// The specimen sheet: every glyph of every font, labelled, in one picture
// (written when MORVANE_TEST_PICTURES names a folder), and the PNG writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/test_bitmap.h"
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-graphics.h"
#include "support/png_writer.h"
#include "support/temp_folder.h"

namespace {

using morvane_test::TestBitmap;

// Colours are packed with alpha in the low byte, so 0x...FF is opaque; black marks glyph ink and
// is what the ink check below looks for.
constexpr morvane_gcolor kBlack = 0x000000FFu;
constexpr morvane_gcolor kWhite = 0xFFFFFFFFu;
// Grid colour outlines each table cell and the label colour is used for section titles and row
// labels, so neither can be mistaken for glyph ink in the pure-black test.
constexpr morvane_gcolor kGrid = 0xC8D8F0FFu;
constexpr morvane_gcolor kLabel = 0x8A2020FFu;
// Each glyph table row holds this many glyphs, and the first code point of the row is printed in
// the label column to its left.
constexpr int kPerRow = 32;
constexpr int kMargin = 6;
constexpr int kLabelWidth = 34;

// Pairs the name, which appears in the section title and in the per-font file name, with the font
// drawn in that section.
struct Specimen {
    const char *name;
    const morvane_enhanced_font *font;
};

const std::vector<Specimen> &specimens() {
    // Built once on first call; the order here is the top-to-bottom order of sections on the
    // sheet.
    static const std::vector<Specimen> all = {{"morvane_default", &morvane_default},
                                              {"ubuntu_mono_e_12pt", &ubuntu_mono_e_12pt},
                                              {"ubuntu_mono_e_16pt", &ubuntu_mono_e_16pt},
                                              {"ubuntu_mono_e_24pt", &ubuntu_mono_e_24pt},
                                              {"ubuntu_mono_e_30pt", &ubuntu_mono_e_30pt}};
    return all;
}

// Sample lines drawn in each font above its glyph table.
const std::vector<std::u32string> &samples() {
    // Every code point in these lines lies inside the ranges both the default and the monospaced
    // fonts cover, so none falls back to a missing-glyph box.
    static const std::vector<std::u32string> all = {
        U"The quick brown fox jumps over the lazy dog. 0123456789 (){}[]<>!?@#$%&*+-=/\\|~^_",
        U"\u00C0\u00E9\u00EE\u00F5\u00FC \u00E7\u00F1\u00DF\u00C6\u00F8 \u00BF\u00A1 "
        U"\u0141\u00F3d\u017A \u0158\u00ED\u010Dka \u0150r\u00FCl\u0151 \u0160\u0107\u0111\u017E "
        U"\u011Eeli\u015F \u0100\u0113\u012B\u014D\u016B \u20AC \u20A7",
        U"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
        U"\u043C\u044F\u0433\u043A\u0438\u0445 \u0431\u0443\u043B\u043E\u043A \u0407\u0490\u0404 "
        U"\u2190\u2191\u2192\u2193",
    };
    return all;
}

// The enhanced font functions take zero-terminated code point arrays, so a 0 is appended; callers
// use .data() of the returned temporary within the same full expression, while it still lives.
std::vector<int32_t> cps(const std::u32string &s) {
    std::vector<int32_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Each byte becomes one code point, so this suits only ASCII text such as the font names and hex
// labels.
std::vector<int32_t> cps(const std::string &s) {
    return cps(std::u32string(s.begin(), s.end()));
}

int line_height(const morvane_enhanced_font &f, const std::u32string &s) {
    return static_cast<int>(enhanced_get_string_height(&f, cps(s).data()));
}

// Size of one table cell in pixels, including its grid line and padding, plus the tallest part of
// any glyph above the baseline.
struct Layout {
    int cell_w = 0, cell_h = 0, ascent = 0;
};

// Takes maxima over all glyphs so every glyph fits the same cell; for a font whose glyphs are all
// 6 x 12 with descent 2 this gives cell_w 9, ascent 10 and cell_h max(12, 7) + 3 = 15.
Layout layout_of(const morvane_enhanced_font &f) {
    Layout l;
    int descent = 0;
    for (int i = 0; i < f.glyphCount; ++i) {
        const morvane_font_char &g = f.glyphs[i];
        l.cell_w = std::max<int>(l.cell_w, g.width);
        l.ascent = std::max(l.ascent, g.height - g.decent);
        descent = std::max<int>(descent, g.decent);
    }
    // One pixel for the grid line, one blank column before the glyph and one after.
    l.cell_w += 3;
    // The floor of 7 keeps cells tall enough however small the font, and the extra 3 matches the
    // padding added to the width.
    l.cell_h = std::max(l.ascent + descent, 7) + 3;
    return l;
}

// At least four uppercase hex digits, e.g. 0x41 gives "0041" and 0x20AC gives "20AC".
std::string hex(int32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
    return buf;
}

// Height of one font's section of the sheet.
int section_height(const Specimen &s) {
    // Must add up exactly the vertical steps draw_section takes, since the sheet height and each
    // section's start come from this sum.
    const Layout l = layout_of(*s.font);
    int h = 10;  // title
    for (const std::u32string &line : samples()) {
        h += line_height(*s.font, line) + 3;
    }
    // Rounds up to whole rows: 529 glyphs at 32 per row give (529 + 31) / 32 = 17 rows.
    const int rows = (s.font->glyphCount + kPerRow - 1) / kPerRow;
    // 4 pixels between the sample lines and the table, and 12 blank pixels below the table before
    // the next section.
    return h + 4 + rows * l.cell_h + 12;
}

int section_width(const Specimen &s) {
    // The wider of the label column plus a full glyph row and the widest sample line; the side
    // margins are added by the caller.
    int w = kLabelWidth + kPerRow * layout_of(*s.font).cell_w;
    for (const std::u32string &line : samples()) {
        w = std::max(w, static_cast<int>(enhanced_get_string_width(s.font, cps(line).data())));
    }
    return w;
}

// Draws one font's section with its top at y; returns the number of glyphs
// with pixels that left ink in their cell.
int draw_section(morvane_bitmap *bmp, const Specimen &s, int y) {
    // The vertical steps here mirror section_height one for one: title, sample lines, gap, table
    // rows.
    const morvane_enhanced_font &f = *s.font;
    const Layout l = layout_of(f);
    enhanced_draw_string(
        bmp, &morvane_default,
        cps(std::string(s.name) + "  (" + std::to_string(f.glyphCount) + " glyphs)").data(),
        kMargin, y, kLabel);
    // Titles use the default font whatever font the section shows, so the title gets a fixed 10
    // pixels.
    y += 10;
    for (const std::u32string &line : samples()) {
        enhanced_draw_string(bmp, &f, cps(line).data(), kMargin, y, kBlack);
        y += line_height(f, line) + 3;
    }
    y += 4;
    int inked = 0;
    for (int i = 0; i < f.glyphCount; ++i) {
        const int row = i / kPerRow;
        const int col = i % kPerRow;
        const int top = y + row * l.cell_h;
        const int left = kMargin + kLabelWidth + col * l.cell_w;
        // Only the first cell of a row gets a label, the code point of glyph i, so the labels read
        // 32 code points apart in table order.
        if (col == 0) {
            enhanced_draw_string(bmp, &morvane_default, cps(hex(f.indexes[i])).data(), kMargin,
                                 top + 1, kLabel);
        }
        // The outline spans left - 1 to left + cell_w - 2, so the next cell's outline starts at
        // the following pixel and cells abut without overlapping.
        morvane_draw_rectangle(bmp, left - 1, top - 1, left + l.cell_w - 2, top + l.cell_h - 2,
                               kGrid);
        const morvane_font_char &g = f.glyphs[i];
        // Puts every glyph on a shared baseline within its cell: a glyph as tall above the
        // baseline as the font's ascent starts at top + 1, shorter ones start lower.
        const int gy = top + 1 + l.ascent - (g.height - g.decent);
        enhanced_draw_char(bmp, &f, f.indexes[i], left + 1, gy, kBlack);
        // Scans only the glyph's own width x height box for pure black; the grid and label colours
        // never match, so any hit comes from this glyph.
        bool ink = false;
        // The !ink test also ends the row loop as soon as one black pixel is found.
        for (int yy = gy; yy < gy + g.height && !ink; ++yy) {
            for (int xx = left + 1; xx < left + 1 + g.width; ++xx) {
                if (morvane_get_pixel(bmp, xx, yy) == kBlack) {
                    ink = true;
                    break;
                }
            }
        }
        inked += ink ? 1 : 0;
    }
    return inked;
}

// Counts from the raster bytes alone, independently of drawing, so comparing it with
// draw_section's count checks that each glyph with set bits actually draws.
int glyphs_with_pixels(const morvane_enhanced_font &f) {
    return static_cast<int>(std::count_if(f.glyphs, f.glyphs + f.glyphCount, [](const auto &g) {
        return std::any_of(g.raster, g.raster + g.rasterLen, [](uint8_t b) { return b != 0; });
    }));
}

// A first pass sums section sizes to size the sheet; the second pass draws each section at the
// running y, so both passes must use the same heights.
TEST(Specimen, EveryGlyphOfEveryFontOnOneSheet) {
    int width = 0;
    int height = kMargin;
    for (const Specimen &s : specimens()) {
        width = std::max(width, section_width(s));
        height += section_height(s);
    }
    TestBitmap sheet(width + 2 * kMargin, height);
    int y = kMargin;
    for (const Specimen &s : specimens()) {
        SCOPED_TRACE(s.name);
        // The trace names the font in any failure from this section.
        EXPECT_EQ(draw_section(sheet.get(), s, y), glyphs_with_pixels(*s.font));
        // Each font also on a sheet of its own, larger, for a closer look.
        TestBitmap own(section_width(s) + 2 * kMargin, section_height(s) + kMargin);
        draw_section(own.get(), s, kMargin);
        // The returned path is ignored; nothing is written unless the pictures variable names a
        // folder.
        morvane_test::save_png_if_requested(own.bmp, std::string("font-specimen-") + s.name, 4);
        y += section_height(s);
    }
    // An empty path means no picture was requested, and then nothing is printed.
    const std::string path = morvane_test::save_png_if_requested(sheet.bmp, "font-specimen", 2);
    if (!path.empty()) {
        std::printf("specimen sheet: %s\n", path.c_str());
    }
}

TEST(PngWriter, WritesOnlyWhenAFolderIsNamed) {
    TestBitmap b(3, 2);
    morvane_set_pixel(b.get(), 1, 1, 0xFF0000FFu);
    const std::filesystem::path dir = morvane::testing::make_temp_folder("morvane-png-");

    ::unsetenv(morvane_test::kPicturesVariable);
    // With the variable unset the writer returns an empty string and creates no file.
    EXPECT_EQ(morvane_test::save_png_if_requested(b.bmp, "unwanted", 2), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "unwanted.png"));

    ::setenv(morvane_test::kPicturesVariable, dir.c_str(), 1);
    // The last argument of setenv replaces any value already set; the scale of 3 turns the 3 x 2
    // bitmap into 9 x 6.
    const std::string path = morvane_test::save_png_if_requested(b.bmp, "wanted", 3);
    EXPECT_EQ(path, (dir / "wanted.png").string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fatal here so the fixed-offset reads below never go past the end of a short file.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The header chunk carries the scaled size: 9 x 6.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // After the 8-byte signature come a 4-byte length and the 4-byte chunk type, then width and
    // height as big-endian 32-bit values at 16..19 and 20..23, so their low bytes sit at 19 and
    // 23.
    EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 9);
    EXPECT_EQ(static_cast<unsigned char>(bytes[23]), 6);
    std::filesystem::remove_all(dir);
}

}  // namespace
