/** @file
 * Display graphics: an in-memory 24-bit bitmap laid out as a BMP file, a
 * 32-bit colour with alpha, pixel access with "over" blending, and integer
 * line and shape primitives. Self-contained: nothing here depends on the
 * device library. */
#ifndef MORVANE_GRAPHICS_H
#define MORVANE_GRAPHICS_H

#include <stdint.h>

#include "morvane/morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/* 0xRRGGBBAA: red in bits 24-31, green 16-23, blue 8-15, alpha 0-7
 * (255 opaque, 0 fully transparent). */
typedef uint32_t morvane_gcolor;

/* A bitmap over a caller-owned buffer of at least totalSize bytes: the
 * 54-byte BMP header followed by bottom-up rows of blue, green, red bytes,
 * each row padded to a multiple of four bytes. The record never owns the
 * buffer. */
typedef struct morvane_bitmap {
    uint8_t *bitmap; /* start of the buffer: header, then pixel rows */
    uint8_t *raster; /* bitmap + 54: the bottom row of the image */
    int width;       /* pixels per row */
    int height;      /* rows */
    int headerSize;  /* 54 */
    int arraySize;   /* rowSize * height */
    int totalSize;   /* arraySize + 54 */
    int rowSize;     /* ((24 * width + 31) / 32) * 4 */
} morvane_bitmap;

/* Writes the BMP file header and information header into bytes[0..53]. */
MORVANE_API void morvane_bitmap_write_header(uint8_t *bytes, int totalSize, int arraySize,
                                             int width, int height);
/* Sets bmp up over buffer and paints every pixel white. Negative sizes, and
 * sizes whose buffer would not fit an int, leave bmp zeroed and write nothing. */
MORVANE_API void morvane_bitmap_init(morvane_bitmap *bmp, uint8_t *buffer, int width, int height);
/* fg composited over bg; the result is always opaque. */
MORVANE_API morvane_gcolor morvane_color_blend(morvane_gcolor fg, morvane_gcolor bg);
MORVANE_API void morvane_set_pixel(morvane_bitmap *bmp, int x, int y, morvane_gcolor color);
/* Opaque colour of (x, y); 0xFFFFFFFF outside the bitmap. */
MORVANE_API morvane_gcolor morvane_get_pixel(const morvane_bitmap *bmp, int x, int y);
MORVANE_API void morvane_bitmap_clear(morvane_bitmap *bmp, morvane_gcolor color);

MORVANE_API void morvane_draw_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                   morvane_gcolor color);
MORVANE_API void morvane_draw_aa_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
MORVANE_API void morvane_draw_thick_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                         float width, morvane_gcolor color);
MORVANE_API void morvane_draw_thick_aa_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                            float width, morvane_gcolor color);
/* Ellipse inscribed in the box with corners (x0, y0) and (x1, y1). */
MORVANE_API void morvane_draw_ellipse(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
MORVANE_API void morvane_draw_circle(morvane_bitmap *bmp, int xm, int ym, int r,
                                     morvane_gcolor color);
MORVANE_API void morvane_draw_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                        morvane_gcolor color);
/* The border grows inward from the box by width pixels. */
MORVANE_API void morvane_draw_thick_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                              int width, morvane_gcolor color);
MORVANE_API void morvane_fill_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                        morvane_gcolor color);
MORVANE_API void morvane_fill_circle(morvane_bitmap *bmp, int x, int y, int r,
                                     morvane_gcolor color);
/* Ellipse centred on (x0, y0) with half-axes x1 - x0 and y1 - y0. */
MORVANE_API void morvane_fill_ellipse(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
/* Copies a width x height block; source pixels outside src arrive as opaque
 * white, destination pixels outside dst are dropped. */
MORVANE_API void morvane_bitmap_copy(const morvane_bitmap *src, morvane_bitmap *dst, int srcX,
                                     int srcY, int dstX, int dstY, int width, int height);

MORVANE_EXTERN_C_END

#endif
