/** @file
 * Display content, text drawing and measuring, pixel read-back. */
#ifndef MORVANE_DISPLAY_H
#define MORVANE_DISPLAY_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-graphics.h"

MORVANE_EXTERN_C_BEGIN

/** Where the given x lies on the text. Not to be confused with
 * morvane_string_alignment of the fonts, which places text in a box. */
typedef enum morvane_font_alignment {
    MORVANE_ALIGN_LEFT = 0,
    MORVANE_ALIGN_RIGHT = 1,
    MORVANE_ALIGN_CENTER = 2
} morvane_font_alignment;

/** Display content, report 101 (write only): what the display shows. */
typedef struct morvane_hid_feature_display_content {
    uint8_t report_id;  ///< ignored; the report goes out as 101
    uint8_t content;    ///< selector of the display's content (for example a region number)
} morvane_hid_feature_display_content;

/** Bytes of packed pixels in one display chunk. */
#define MORVANE_DISPLAY_CHUNK_GRAPHIC_SIZE 2039
/** Bits of packed pixels one display chunk holds. */
#define MORVANE_DISPLAY_CHUNK_BIT_BUDGET (MORVANE_DISPLAY_CHUNK_GRAPHIC_SIZE * 8)

/** Display chunk, report 103 (write only): one rectangle of pixels. On the
 * wire the rectangle is big-endian, the one exception among the pad's
 * reports. */
typedef struct morvane_hid_feature_display_chunk {
    uint8_t report_id;       ///< not sent; byte 0 is always 103
    uint16_t x;              ///< left edge on the display
    uint16_t y;              ///< top edge on the display
    uint16_t width;          ///< width in pixels
    uint16_t height;         ///< height in pixels
    uint8_t bits_per_pixel;  ///< bits per pixel of `graphic`
    /** The rectangle's packed pixels, column by column from the left, each
     * column from the top down, without realignment between columns; as
     * the library's text drawing packs them: at depth 1 one bit per pixel,
     * set for a dark one, first pixel in the most significant bit; at 4 and
     * 8 a grey level 0 (black) to 15 per nibble, first pixel in the low
     * nibble; at other depths red, green and blue bytes. */
    uint8_t graphic[MORVANE_DISPLAY_CHUNK_GRAPHIC_SIZE];
} morvane_hid_feature_display_chunk;

/** One read-back pixel. */
typedef struct argb {
    uint8_t a;  ///< alpha
    uint8_t r;  ///< red
    uint8_t g;  ///< green
    uint8_t b;  ///< blue
} argb;

/** The 256 pixels of a read-back, as words or as argb records. */
typedef union color_data {
    uint32_t composit[256];  ///< the pixels as 32-bit words
    argb color[256];         ///< the pixels as argb records
} color_data;

/** Pixel values, report 105: read-back pixels from the position set by
 * report 104 (morvane_get_pixels). */
typedef struct morvane_hid_feature_pixel_values {
    uint8_t report_id;            ///< 105 after a read
    uint16_t start_x;             ///< in: x where the read-back starts, below 256; out: as read
    uint16_t start_y;             ///< in: y where the read-back starts, below 256; out: as read
    uint16_t number_of_pixels;    ///< pixels read back; entries beyond them are 0
    union color_data color_data;  ///< the pixels
} morvane_hid_feature_pixel_values;

/** Sets what the display shows (report 101); blocks until the pad has
 * answered.
 * @param device the open record
 * @param content the record (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_display_content(morvane_device *device, morvane_hid_feature_display_content content);
/** Sends one rectangle of pixels to the display (report 103); blocks until
 * the pad has answered.
 * @param device the open record
 * @param chunk the rectangle and its packed pixels
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_display_chunk(morvane_device *device,
                                                         morvane_hid_feature_display_chunk chunk);

/** Draws text on the display with the device's font (`font` of the record);
 * blocks until every chunk was sent.
 * @param device the open record
 * @param text zero-terminated UTF-8 text, not empty
 * @param x where `alignment` puts the text
 * @param y top of the line
 * @param alignment how the text lies on x
 * @param invert non-zero draws white on black
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_device_draw_text(morvane_device *device, const char *text,
                                                        unsigned int x, unsigned int y,
                                                        morvane_font_alignment alignment,
                                                        uint8_t invert);
/** As morvane_device_draw_text, for text in any encoding ICU's converters
 * know; blocks until every chunk was sent.
 * @param device the open record
 * @param data the text's bytes
 * @param dataLen number of bytes
 * @param x where `alignment` puts the text
 * @param y top of the line
 * @param alignment how the text lies on x
 * @param invert non-zero draws white on black
 * @param encoding the converter name, for example "UTF-16LE"
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_device_draw_text_encoded(
    morvane_device *device, const char *data, int32_t dataLen, unsigned int x, unsigned int y,
    morvane_font_alignment alignment, uint8_t invert, const char *encoding);

/** Measures text in the device's font; talks to no pad.
 * @param device the open record
 * @param text zero-terminated UTF-8 text
 * @return the width in pixels; 0 for a text that cannot be decoded (an empty
 * one included) */
MORVANE_API unsigned int morvane_measure_text_width(morvane_device *device, const char *text);
/** As morvane_measure_text_width, for the height.
 * @param device the open record
 * @param text zero-terminated UTF-8 text
 * @return the height in pixels, or 0 */
MORVANE_API unsigned int morvane_measure_text_height(morvane_device *device, const char *text);
/** As morvane_measure_text_width, for text in any encoding ICU knows.
 * @param device the open record
 * @param data the text's bytes
 * @param dataLen number of bytes
 * @param encoding the converter name
 * @return the width in pixels, or 0 */
MORVANE_API unsigned int morvane_measure_text_width_encoding(morvane_device *device,
                                                             const char *data, int32_t dataLen,
                                                             const char *encoding);
/** As morvane_measure_text_height, for text in any encoding ICU knows.
 * @param device the open record
 * @param data the text's bytes
 * @param dataLen number of bytes
 * @param encoding the converter name
 * @return the height in pixels, or 0 */
MORVANE_API unsigned int morvane_measure_text_height_encoding(morvane_device *device,
                                                              const char *data, int32_t dataLen,
                                                              const char *encoding);

/** Reads displayed pixels back (reports 104 and 105); blocks until the pad
 * has answered.
 * @param device the open record
 * @param pixel_values in: start_x and start_y, both below 256 (the pad takes
 * one byte of each); out: the pixels
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_get_pixels(morvane_device *device,
                                                  morvane_hid_feature_pixel_values *pixel_values);

/** Library-internal. Decodes text into code points.
 * @param data the text's bytes
 * @param dataLen number of bytes
 * @param encoding the converter name
 * @param charLen receives the number of code points
 * @return a new zero-terminated array (free() it), or null when the text
 * cannot be decoded */
MORVANE_API int32_t *parse_string_encoding(const char *data, int32_t dataLen, const char *encoding,
                                           int32_t *charLen);

/** Library-internal. Sends a bitmap to the display in as many chunks as it
 * needs; blocks until all were sent.
 * @param device the open record
 * @param bmp the bitmap
 * @param x left edge on the display
 * @param y top edge on the display
 * @param depth bits per pixel: 1, 4, 8 or 24
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_transfer_bitmap_to_device(morvane_device *device,
                                                                 const morvane_bitmap *bmp,
                                                                 unsigned int x, unsigned int y,
                                                                 int depth);

MORVANE_EXTERN_C_END

#endif
