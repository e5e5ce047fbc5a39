/** @file
 * Bitmap fonts drawn into a morvane_bitmap: a fixed-size kind indexed by
 * byte, and the enhanced kind indexed by Unicode code point with a width,
 * height and descent per glyph. */
#ifndef MORVANE_FONTS_H
#define MORVANE_FONTS_H

#include <stdint.h>

#include "morvane/morvane-export.h"
#include "morvane/morvane-graphics.h"

MORVANE_EXTERN_C_BEGIN

/** Where text lies in a box (morvane_draw_string_aligned). */
typedef enum morvane_string_alignment {
    MORVANE_ALIGN_BEGIN = 0,
    MORVANE_ALIGN_MIDDLE = 1,
    MORVANE_ALIGN_END = 2
} morvane_string_alignment;

/* Glyph formats of both kinds: with bitDepth 1, width x height bits row by
 * row from the top, most significant bit first, rows not byte-aligned (a set
 * bit draws the text colour); otherwise one byte per pixel, 255 leaving the
 * pixel unchanged and any other value v drawing with alpha 255 - v. */

/** Fixed-size font: one cell size for every character, indexed by byte. */
typedef struct morvane_font {
    int charWidth;           ///< cell width in pixels
    int charHeight;          ///< cell height in pixels
    int bitDepth;            ///< 1: one bit per pixel; any other value: one byte per pixel
    int glyphCount;          ///< number of glyphs
    int charByteLen;         ///< bytes per glyph
    const uint8_t *indexes;  ///< glyphCount characters: the character of each glyph
    const uint8_t *glyphs;   ///< the glyphs; glyph i at i * charByteLen
} morvane_font;

/** One glyph of an enhanced font. */
typedef struct morvane_font_char {
    uint8_t width;        ///< width in pixels
    uint8_t height;       ///< height in pixels, descent included
    uint8_t decent;       ///< descent: rows below the baseline
    uint8_t combine;      ///< carried by the font data only; nothing reads it
    uint32_t rasterLen;   ///< bytes of raster in use
    uint8_t raster[200];  ///< the pixels, in the font's glyph format
} morvane_font_char;

/** Enhanced font, indexed by Unicode code point; each glyph has its own
 * width, height and descent. Fonts are constant data. */
typedef struct morvane_enhanced_font {
    int bitDepth;                     ///< 1: one bit per pixel; any other value: one byte per pixel
    int glyphCount;                   ///< number of glyphs
    const int32_t *indexes;           ///< glyphCount code points; entry i names glyph i
    const morvane_font_char *glyphs;  ///< glyphCount glyphs
} morvane_enhanced_font;

/** Finds the glyph of a character in a fixed-size font.
 * @param font the font
 * @param c the character
 * @return the glyph's bytes, or null when the font has none */
MORVANE_API const uint8_t *morvane_font_char_lookup(const morvane_font *font, char c);
/** Draws one character of a fixed-size font with its top-left corner at
 * (x, y).
 * @param bmp the bitmap
 * @param font the font
 * @param chr the character
 * @param x left edge
 * @param y top edge
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_char(morvane_bitmap *bmp, const morvane_font *font, char chr, int x,
                                   int y, morvane_gcolor color);
/** Draws zero-terminated text in a fixed-size font, one cell per character.
 * @param bmp the bitmap
 * @param font the font
 * @param string the text
 * @param x left edge
 * @param y top edge
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_string(morvane_bitmap *bmp, const morvane_font *font,
                                     const char *string, int x, int y, morvane_gcolor color);
/** Draws zero-terminated text in a fixed-size font, placed in a box.
 * @param bmp the bitmap
 * @param font the font
 * @param string the text
 * @param x0 left edge of the box
 * @param y0 top edge of the box
 * @param x1 right edge of the box
 * @param y1 bottom edge of the box
 * @param hAlign horizontal place in the box
 * @param vAlign vertical place in the box
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_string_aligned(morvane_bitmap *bmp, const morvane_font *font,
                                             const char *string, int x0, int y0, int x1, int y1,
                                             morvane_string_alignment hAlign,
                                             morvane_string_alignment vAlign, morvane_gcolor color);

/** Finds the glyph of a code point in an enhanced font. Strings of the
 * enhanced-font functions are zero-terminated code points; a code point
 * without glyph falls back to the glyph of code point 0, and without that
 * it is skipped (not drawn, not measured, no advance).
 * @param font the font
 * @param character the code point
 * @return the glyph, or null */
MORVANE_API const morvane_font_char *enhanced_get_font_character(const morvane_enhanced_font *font,
                                                                 int32_t character);
/** @param string zero-terminated code points
 * @return the number of code points before the terminating 0 */
MORVANE_API int u_strlen32(const int32_t *string);
/** Measures text in an enhanced font.
 * @param font the font
 * @param string zero-terminated code points
 * @return the sum of (width + 1) over the glyphs */
MORVANE_API unsigned int enhanced_get_string_width(const morvane_enhanced_font *font,
                                                   const int32_t *string);
/** Measures text in an enhanced font.
 * @param font the font
 * @param string zero-terminated code points
 * @return the largest ascent plus the largest descent; 0 for an empty string */
MORVANE_API unsigned int enhanced_get_string_height(const morvane_enhanced_font *font,
                                                    const int32_t *string);
/** Draws one glyph of an enhanced font with its top-left corner at (x, y).
 * @param bmp the bitmap
 * @param font the font
 * @param chr the code point
 * @param x left edge
 * @param y top edge
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void enhanced_draw_char(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                                    int32_t chr, int x, int y, morvane_gcolor color);
/** Draws text in an enhanced font; glyphs share a baseline.
 * @param bmp the bitmap
 * @param font the font
 * @param string zero-terminated code points
 * @param x left edge of the line
 * @param y top edge of the line
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void enhanced_draw_string(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                                      const int32_t *string, int x, int y, morvane_gcolor color);
/** Draws text in an enhanced font, placed in a box.
 * @param bmp the bitmap
 * @param font the font
 * @param string zero-terminated code points
 * @param x0 left edge of the box
 * @param y0 top edge of the box
 * @param x1 right edge of the box
 * @param y1 bottom edge of the box
 * @param hAlign horizontal place in the box
 * @param vAlign vertical place in the box
 * @param color the text colour; pixels outside the bitmap are left out */
MORVANE_API void enhanced_draw_string_aligned(morvane_bitmap *bmp,
                                              const morvane_enhanced_font *font,
                                              const int32_t *string, int x0, int y0, int x1, int y1,
                                              morvane_string_alignment hAlign,
                                              morvane_string_alignment vAlign,
                                              morvane_gcolor color);

/** Code points of the built-in default font. */
MORVANE_API extern const int32_t morvane_default_lookup[];
/** Glyphs of the built-in default font. */
MORVANE_API extern const morvane_font_char morvane_default_data[];
/** The built-in default font: small proportional one-bit glyphs; open
 * gives it to a record whose `font` is null. */
MORVANE_API extern const morvane_enhanced_font morvane_default;

/** Monospaced one-bit font in cells of 6x12 pixels. */
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_12pt;
/** Monospaced one-bit font in cells of 8x17 pixels. */
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_16pt;
/** Monospaced one-bit font in cells of 12x25 pixels. */
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_24pt;
/** Monospaced one-bit font in cells of 15x31 pixels. */
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_30pt;

MORVANE_EXTERN_C_END

#endif
