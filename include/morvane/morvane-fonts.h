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

typedef enum morvane_string_alignment {
    MORVANE_ALIGN_BEGIN = 0,
    MORVANE_ALIGN_MIDDLE = 1,
    MORVANE_ALIGN_END = 2
} morvane_string_alignment;

/* Glyph formats of both kinds: with bitDepth 1, width x height bits row by
 * row from the top, most significant bit first, rows not byte-aligned (a set
 * bit draws the text colour); otherwise one byte per pixel, 255 leaving the
 * pixel unchanged and any other value v drawing with alpha 255 - v. */

/* Fixed-size font: one cell size for every character. */
typedef struct morvane_font {
    int charWidth;
    int charHeight;
    int bitDepth;
    int glyphCount;
    int charByteLen;        /* bytes per glyph */
    const uint8_t *indexes; /* glyphCount characters */
    const uint8_t *glyphs;  /* glyph i at i * charByteLen */
} morvane_font;

/* One glyph of an enhanced font. */
typedef struct morvane_font_char {
    uint8_t width;
    uint8_t height;  /* descent included */
    uint8_t decent;  /* rows below the baseline */
    uint8_t combine; /* carried by the font data only */
    uint32_t rasterLen;
    uint8_t raster[200];
} morvane_font_char;

/* Font indexed by code point; entry i of indexes names glyph i. */
typedef struct morvane_enhanced_font {
    int bitDepth;
    int glyphCount;
    const int32_t *indexes;
    const morvane_font_char *glyphs;
} morvane_enhanced_font;

/* Fixed-size font operations; strings are zero-terminated bytes. */
MORVANE_API const uint8_t *morvane_font_char_lookup(const morvane_font *font, char c);
MORVANE_API void morvane_draw_char(morvane_bitmap *bmp, const morvane_font *font, char chr, int x,
                                   int y, morvane_gcolor color);
MORVANE_API void morvane_draw_string(morvane_bitmap *bmp, const morvane_font *font,
                                     const char *string, int x, int y, morvane_gcolor color);
MORVANE_API void morvane_draw_string_aligned(morvane_bitmap *bmp, const morvane_font *font,
                                             const char *string, int x0, int y0, int x1, int y1,
                                             morvane_string_alignment hAlign,
                                             morvane_string_alignment vAlign, morvane_gcolor color);

/* Enhanced font operations; strings are zero-terminated code points. A code
 * point without glyph falls back to the glyph of code point 0; without that
 * either it is skipped (not drawn, not measured, no advance). */
MORVANE_API const morvane_font_char *enhanced_get_font_character(const morvane_enhanced_font *font,
                                                                 int32_t character);
MORVANE_API int u_strlen32(const int32_t *string);
/* Sum of (width + 1) over the glyphs. */
MORVANE_API unsigned int enhanced_get_string_width(const morvane_enhanced_font *font,
                                                   const int32_t *string);
/* Largest ascent plus largest descent; 0 for an empty string. */
MORVANE_API unsigned int enhanced_get_string_height(const morvane_enhanced_font *font,
                                                    const int32_t *string);
MORVANE_API void enhanced_draw_char(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                                    int32_t chr, int x, int y, morvane_gcolor color);
/* (x, y) is the top-left corner of the text line; glyphs share a baseline. */
MORVANE_API void enhanced_draw_string(morvane_bitmap *bmp, const morvane_enhanced_font *font,
                                      const int32_t *string, int x, int y, morvane_gcolor color);
MORVANE_API void enhanced_draw_string_aligned(morvane_bitmap *bmp,
                                              const morvane_enhanced_font *font,
                                              const int32_t *string, int x0, int y0, int x1, int y1,
                                              morvane_string_alignment hAlign,
                                              morvane_string_alignment vAlign,
                                              morvane_gcolor color);

/* The built-in default font: small proportional one-bit glyphs. */
MORVANE_API extern const int32_t morvane_default_lookup[];
MORVANE_API extern const morvane_font_char morvane_default_data[];
MORVANE_API extern const morvane_enhanced_font morvane_default;

/* Monospaced one-bit fonts in cells of 6x12, 8x17, 12x25 and 15x31 pixels. */
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_12pt;
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_16pt;
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_24pt;
MORVANE_API extern const morvane_enhanced_font ubuntu_mono_e_30pt;

MORVANE_EXTERN_C_END

#endif
