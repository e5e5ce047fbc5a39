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

/** A colour as 0xRRGGBBAA: red in bits 24-31, green 16-23, blue 8-15, alpha
 * 0-7 (255 opaque, 0 fully transparent). */
typedef uint32_t morvane_gcolor;

/** A bitmap over a caller-owned buffer of at least totalSize bytes: the
 * 54-byte BMP header followed by bottom-up rows of blue, green, red bytes,
 * each row padded to a multiple of four bytes. The record never owns the
 * buffer. */
typedef struct morvane_bitmap {
    uint8_t *bitmap;  ///< start of the buffer: header, then pixel rows
    uint8_t *raster;  ///< bitmap + 54: the bottom row of the image
    int width;        ///< pixels per row
    int height;       ///< rows
    int headerSize;   ///< 54
    int arraySize;    ///< rowSize * height
    int totalSize;    ///< arraySize + 54
    int rowSize;      ///< bytes per row: ((24 * width + 31) / 32) * 4
} morvane_bitmap;

/** Writes the BMP file header and information header into bytes[0..53].
 * @param bytes the buffer, at least 54 bytes
 * @param totalSize size of the whole file
 * @param arraySize size of the pixel rows
 * @param width pixels per row
 * @param height rows */
MORVANE_API void morvane_bitmap_write_header(uint8_t *bytes, int totalSize, int arraySize,
                                             int width, int height);
/** Sets a bitmap up over a caller's buffer and paints every pixel white.
 * Negative sizes, and sizes whose buffer would not fit an int, leave `bmp`
 * zeroed and write nothing.
 * @param bmp the record to set up
 * @param buffer at least the bitmap's totalSize bytes; stays the caller's
 * @param width pixels per row
 * @param height rows */
MORVANE_API void morvane_bitmap_init(morvane_bitmap *bmp, uint8_t *buffer, int width, int height);
/** Composites one colour over another.
 * @param fg the colour on top
 * @param bg the colour below
 * @return the result, always opaque */
MORVANE_API morvane_gcolor morvane_color_blend(morvane_gcolor fg, morvane_gcolor bg);
/** Blends a colour into one pixel.
 * @param bmp the bitmap
 * @param x column
 * @param y row, 0 at the top
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_set_pixel(morvane_bitmap *bmp, int x, int y, morvane_gcolor color);
/** Reads one pixel.
 * @param bmp the bitmap
 * @param x column
 * @param y row, 0 at the top
 * @return its opaque colour; 0xFFFFFFFF outside the bitmap */
MORVANE_API morvane_gcolor morvane_get_pixel(const morvane_bitmap *bmp, int x, int y);
/** Paints every pixel.
 * @param bmp the bitmap
 * @param color the colour */
MORVANE_API void morvane_bitmap_clear(morvane_bitmap *bmp, morvane_gcolor color);

/** Draws a one-pixel line.
 * @param bmp the bitmap
 * @param x0 x of the first end
 * @param y0 y of the first end
 * @param x1 x of the second end
 * @param y1 y of the second end
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                   morvane_gcolor color);
/** Draws an anti-aliased one-pixel line.
 * @param bmp the bitmap
 * @param x0 x of the first end
 * @param y0 y of the first end
 * @param x1 x of the second end
 * @param y1 y of the second end
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_aa_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
/** Draws a line of a given width.
 * @param bmp the bitmap
 * @param x0 x of the first end
 * @param y0 y of the first end
 * @param x1 x of the second end
 * @param y1 y of the second end
 * @param width the line width in pixels
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_thick_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                         float width, morvane_gcolor color);
/** Draws an anti-aliased line of a given width.
 * @param bmp the bitmap
 * @param x0 x of the first end
 * @param y0 y of the first end
 * @param x1 x of the second end
 * @param y1 y of the second end
 * @param width the line width in pixels
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_thick_aa_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                            float width, morvane_gcolor color);
/** Draws the ellipse inscribed in a box.
 * @param bmp the bitmap
 * @param x0 x of one corner
 * @param y0 y of one corner
 * @param x1 x of the opposite corner
 * @param y1 y of the opposite corner
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_ellipse(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
/** Draws a circle.
 * @param bmp the bitmap
 * @param xm x of the centre
 * @param ym y of the centre
 * @param r the radius
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_circle(morvane_bitmap *bmp, int xm, int ym, int r,
                                     morvane_gcolor color);
/** Draws the border of a box.
 * @param bmp the bitmap
 * @param x0 x of one corner
 * @param y0 y of one corner
 * @param x1 x of the opposite corner
 * @param y1 y of the opposite corner
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                        morvane_gcolor color);
/** Draws a border that grows inward from the box by `width` pixels.
 * @param bmp the bitmap
 * @param x0 x of one corner
 * @param y0 y of one corner
 * @param x1 x of the opposite corner
 * @param y1 y of the opposite corner
 * @param width the border width in pixels
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_draw_thick_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                              int width, morvane_gcolor color);
/** Fills a box.
 * @param bmp the bitmap
 * @param x0 x of one corner
 * @param y0 y of one corner
 * @param x1 x of the opposite corner
 * @param y1 y of the opposite corner
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_fill_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                        morvane_gcolor color);
/** Fills a circle.
 * @param bmp the bitmap
 * @param x x of the centre
 * @param y y of the centre
 * @param r the radius
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_fill_circle(morvane_bitmap *bmp, int x, int y, int r,
                                     morvane_gcolor color);
/** Fills the ellipse centred on (x0, y0) with half-axes x1 - x0 and
 * y1 - y0.
 * @param bmp the bitmap
 * @param x0 x of the centre
 * @param y0 y of the centre
 * @param x1 x0 plus the horizontal half-axis
 * @param y1 y0 plus the vertical half-axis
 * @param color the colour; pixels outside the bitmap are left out */
MORVANE_API void morvane_fill_ellipse(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                                      morvane_gcolor color);
/** Copies a block between bitmaps; source pixels outside `src` arrive as
 * opaque white, destination pixels outside `dst` are dropped.
 * @param src the source bitmap
 * @param dst the destination bitmap
 * @param srcX left edge in the source
 * @param srcY top edge in the source
 * @param dstX left edge in the destination
 * @param dstY top edge in the destination
 * @param width columns of the block
 * @param height rows of the block */
MORVANE_API void morvane_bitmap_copy(const morvane_bitmap *src, morvane_bitmap *dst, int srcX,
                                     int srcY, int dstX, int dstY, int width, int height);

MORVANE_EXTERN_C_END

#endif
