// Font operations: fixed-size fonts indexed by byte and enhanced fonts
// indexed by code point. Every pixel goes through morvane_set_pixel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "internal.h"
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-graphics.h"

namespace {

using morvane::graphics::plot;
using morvane::graphics::with_alpha;

// The fixed capacity of a glyph's raster array; rasterLen is never trusted beyond it.
constexpr std::size_t kRasterCapacity = sizeof(morvane_font_char::raster);

// Draws a width x height glyph from `bytes` with its top-left corner at
// (x, y). Pixels whose data would lie beyond `bytes` are not drawn.
void draw_glyph(morvane_bitmap *bmp, std::span<const uint8_t> bytes, int bit_depth, int width,
                int height, int x, int y, morvane_gcolor color) {
    if (bmp == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // In one-bit data, rows are not padded to whole bytes. Bits run on across rows, most
    // significant bit first: with width 5, row 1 col 0 is pos 5, which is byte 0 shifted right by
    // 2.
    std::size_t pos = 0;  // bit position (one-bit) or byte position
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col, ++pos) {
            const int64_t px = int64_t{x} + col;
            const int64_t py = int64_t{y} + row;
            if (bit_depth == 1) {
                const std::size_t byte = pos / 8;
                if (byte >= bytes.size()) {
                    // Positions only grow, so once the data runs out no later pixel can be drawn
                    // and the walk ends.
                    return;
                }
                if ((bytes[byte] >> (7 - pos % 8)) & 1) {
                    plot(bmp, px, py, color);
                }
            } else {
                if (pos >= bytes.size()) {
                    return;
                }
                const uint8_t v = bytes[pos];
                // In byte data, 255 is blank and lower values are darker. The caller's alpha is
                // replaced by 255 - v, so v = 55 draws with alpha 200.
                if (v != 255) {
                    plot(bmp, px, py, with_alpha(color, 255u - v));
                }
            }
        }
    }
}

// Ascent and descent of an enhanced glyph; a descent beyond the height
// counts as the height.
int descent_of(const morvane_font_char &g) {
    // Keeps ascent_of from going negative when the descent field exceeds the glyph height.
    return std::min(g.decent, g.height);
}
int ascent_of(const morvane_font_char &g) {
    return g.height - descent_of(g);
}

std::span<const uint8_t> raster_of(const morvane_font_char &g) {
    // Clamping rasterLen to the array size keeps draw_glyph from reading past the raster.
    return {g.raster, std::min<std::size_t>(g.rasterLen, kRasterCapacity)};
}

// Calls fn(glyph) for every character of a zero-terminated code point string
// that has a glyph.
template <typename Fn>
void for_each_glyph(const morvane_enhanced_font *font, const int32_t *string, Fn fn) {
    if (font == nullptr || string == nullptr) {
        return;
    }
    for (const int32_t *p = string; *p != 0; ++p) {
        // Lookup falls back to the glyph of code point 0. A character with neither glyph is
        // skipped, so it neither draws nor advances.
        if (const morvane_font_char *g = enhanced_get_font_character(font, *p)) {
            fn(*g);
        }
    }
}

int max_ascent(const morvane_enhanced_font *font, const int32_t *string) {
    // The tallest ascent over the string; enhanced_draw_string puts its baseline this far below y.
    int ceiling = 0;
    for_each_glyph(font, string,
                   [&](const morvane_font_char &g) { ceiling = std::max(ceiling, ascent_of(g)); });
    return ceiling;
}

// Start of a text of the given extent in the range [lo, hi] (already in
// order) for an alignment.
int64_t align_start(int64_t lo, int64_t hi, int64_t extent, morvane_string_alignment alignment) {
    switch (alignment) {
        case MORVANE_ALIGN_MIDDLE:
            // Example: lo 0, hi 100, extent 30 gives 50 - 15 = 35. An extent larger than the range
            // gives a start before lo.
            return lo + (hi - lo) / 2 - extent / 2;
        case MORVANE_ALIGN_END:
            return hi - extent;
        default:
            // MORVANE_ALIGN_START and any other value place the text at lo.
            return lo;
    }
}

int to_int(int64_t v) {
    // Keeps a far-off aligned start from wrapping when it is narrowed to int.
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

extern "C" {

const uint8_t *morvane_font_char_lookup(const morvane_font *font, char c) {
    if (font == nullptr || font->indexes == nullptr || font->glyphs == nullptr ||
        font->charByteLen < 0) {
        return nullptr;
    }
    // Both sides as unsigned bytes, so characters 128 to 255 are found too.
    const auto wanted = static_cast<uint8_t>(c);
    // Linear search in which the first matching index wins. Glyph i's data starts i * charByteLen
    // bytes into glyphs.
    for (int i = 0; i < font->glyphCount; ++i) {
        if (font->indexes[i] == wanted) {
            return font->glyphs + static_cast<std::size_t>(i) * font->charByteLen;
        }
    }
    return nullptr;
}

void morvane_draw_char(morvane_bitmap *bmp, const morvane_font *font, char chr, int x, int y,
                       morvane_gcolor color) {
    const uint8_t *glyph = morvane_font_char_lookup(font, chr);
    if (glyph == nullptr) {
        return;
    }
    // The span is exactly one glyph long, so draw_glyph never reads into the next glyph.
    draw_glyph(bmp, {glyph, static_cast<std::size_t>(font->charByteLen)}, font->bitDepth,
               font->charWidth, font->charHeight, x, y, color);
}

void morvane_draw_string(morvane_bitmap *bmp, const morvane_font *font, const char *string, int x,
                         int y, morvane_gcolor color) {
    if (font == nullptr || string == nullptr) {
        return;
    }
    // The pen is kept in 64 bits so long strings do not overflow. A character whose pen is outside
    // the int range is skipped, but the pen still advances, as it does for characters without a
    // glyph.
    int64_t pen = x;
    for (const char *p = string; *p != '\0'; ++p) {
        if (pen >= INT32_MIN && pen <= INT32_MAX) {
            morvane_draw_char(bmp, font, *p, static_cast<int>(pen), y, color);
        }
        pen += font->charWidth;
    }
}

void morvane_draw_string_aligned(morvane_bitmap *bmp, const morvane_font *font, const char *string,
                                 int x0, int y0, int x1, int y1, morvane_string_alignment hAlign,
                                 morvane_string_alignment vAlign, morvane_gcolor color) {
    if (font == nullptr || string == nullptr) {
        return;
    }
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    // The width counts bytes times charWidth, matching the advance morvane_draw_string uses per
    // byte.
    const int64_t w = static_cast<int64_t>(std::strlen(string)) * font->charWidth;
    const int64_t h = font->charHeight;
    morvane_draw_string(bmp, font, string, to_int(align_start(x0, x1, w, hAlign)),
                        to_int(align_start(y0, y1, h, vAlign)), color);
}

const morvane_font_char *enhanced_get_font_character(const morvane_enhanced_font *font,
                                                     int32_t character) {
    if (font == nullptr || font->indexes == nullptr || font->glyphs == nullptr ||
        font->glyphCount <= 0) {
        return nullptr;
    }
    const std::span<const int32_t> indexes{font->indexes,
                                           static_cast<std::size_t>(font->glyphCount)};
    // The glyph at the same position as the matching index; the first match wins.
    auto find = [&](int32_t cp) -> const morvane_font_char * {
        const auto it = std::find(indexes.begin(), indexes.end(), cp);
        return it == indexes.end() ? nullptr : &font->glyphs[it - indexes.begin()];
    };
    if (const morvane_font_char *g = find(character)) {
        return g;
    }
    // No exact glyph: the glyph stored for code point 0, or null if there is none.
    return find(0);
}

int u_strlen32(const int32_t *string) {
    if (string == nullptr) {
        return 0;
    }
    int n = 0;
    // Counts code points up to the terminating 0; a null string has length 0.
    while (string[n] != 0) {
        ++n;
    }
    return n;
}

unsigned int enhanced_get_string_width(const morvane_enhanced_font *font, const int32_t *string) {
    unsigned int width = 0;
    // Each drawn glyph adds its width plus a one-pixel gap, the last one too, exactly as
    // enhanced_draw_string advances its pen.
    for_each_glyph(font, string, [&](const morvane_font_char &g) { width += g.width + 1u; });
    return width;
}

unsigned int enhanced_get_string_height(const morvane_enhanced_font *font, const int32_t *string) {
    int ascent = 0;
    int descent = 0;
    for_each_glyph(font, string, [&](const morvane_font_char &g) {
        ascent = std::max(ascent, ascent_of(g));
        descent = std::max(descent, descent_of(g));
    });
    // Ascent and descent are maxima over possibly different glyphs. A glyph of height 10 with
    // descent 0, plus one of height 9 with descent 3 (ascent 6), gives 10 + 3 = 13.
    return static_cast<unsigned int>(ascent + descent);
}

void enhanced_draw_char(morvane_bitmap *bmp, const morvane_enhanced_font *font, int32_t chr, int x,
                        int y, morvane_gcolor color) {
    const morvane_font_char *g = enhanced_get_font_character(font, chr);
    if (g == nullptr) {
        return;
    }
    draw_glyph(bmp, raster_of(*g), font->bitDepth, g->width, g->height, x, y, color);
}

void enhanced_draw_string(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                          const int32_t *string, int x, int y, morvane_gcolor color) {
    // Each glyph's top is the baseline minus its own ascent, so glyph bodies sit on one line. With
    // y = 0 and max ascent 10, a glyph of ascent 6 gets top 4. `font` is dereferenced only inside
    // the callback, which runs only when font and string are non-null.
    const int64_t baseline = int64_t{y} + max_ascent(font, string);
    int64_t pen = x;
    for_each_glyph(font, string, [&](const morvane_font_char &g) {
        const int64_t top = baseline - ascent_of(g);
        if (morvane::graphics::fits_int(pen, top)) {
            draw_glyph(bmp, raster_of(g), font->bitDepth, g.width, g.height, static_cast<int>(pen),
                       static_cast<int>(top), color);
        }
        pen += g.width + 1;
    });
}

void enhanced_draw_string_aligned(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                                  const int32_t *string, int x0, int y0, int x1, int y1,
                                  morvane_string_alignment hAlign, morvane_string_alignment vAlign,
                                  morvane_gcolor color) {
    if (font == nullptr || string == nullptr) {
        return;
    }
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    // Measured with the same advance and height rules used for drawing, so aligned text fills
    // exactly the extent used to place it.
    const int64_t w = enhanced_get_string_width(font, string);
    const int64_t h = enhanced_get_string_height(font, string);
    enhanced_draw_string(bmp, font, string, to_int(align_start(x0, x1, w, hAlign)),
                         to_int(align_start(y0, y1, h, vAlign)), color);
}

}  // extern "C"
