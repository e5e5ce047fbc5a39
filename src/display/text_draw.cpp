// Text drawn with the device's font into a bitmap and sent to the display.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/log.h"
#include "display/text_decode.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-fonts.h"

namespace morvane::display {

namespace {

constexpr morvane_gcolor kOpaqueBlack = 0x000000FF;
constexpr int kBitmapHeaderSize = 54;

// Where the text's left edge lies. Unsigned on purpose: a text that
// alignment carries past the left edge wraps to a huge x, which the
// horizontal check then refuses.
unsigned int left_edge(unsigned int x, unsigned int width, morvane_font_alignment alignment) {
    switch (alignment) {
        case MORVANE_ALIGN_CENTER:
            return x - width / 2;
        case MORVANE_ALIGN_RIGHT:
            return x - width;
        default:
            return x;
    }
}

// The checks in their order, each with its own text.
bool fits_display(const morvane_hid_feature_display_info &display, unsigned int x, unsigned int y,
                  unsigned int width, unsigned int height) {
    if (x > display.width) {
        MORVANE_REPORT_ERROR("Requested coordinate is off the screen in the horizontal direction.");
        return false;
    }
    if (x + width > display.width) {
        MORVANE_REPORT_ERROR(
            "Requested string would draw off the screen in the horizontal direction.");
        return false;
    }
    if (y > display.height) {
        MORVANE_REPORT_ERROR("Requested coordinate is off the screen in the vertical direction.");
        return false;
    }
    if (y + height > display.height) {
        MORVANE_REPORT_ERROR(
            "Requested string would draw off the screen in the vertical direction.");
        return false;
    }
    return true;
}

// Complements every colour byte of every pixel (not the row padding).
void invert_pixels(morvane_bitmap &bmp) {
    for (int row = 0; row < bmp.height; ++row) {
        uint8_t *pixels = bmp.raster + static_cast<size_t>(row) * bmp.rowSize;
        for (int i = 0; i < 3 * bmp.width; ++i) pixels[i] = static_cast<uint8_t>(~pixels[i]);
    }
}

// The bits per pixel of the chunks: what both the display and the font
// can show.
int text_depth(const morvane_device &device, const morvane_enhanced_font &font) {
    return std::min(static_cast<int>(device.display_info.color_depth), font.bitDepth);
}

morvane_error_code draw_code_points(morvane_device *device, const int32_t *points, unsigned int x,
                                    unsigned int y, morvane_font_alignment alignment,
                                    uint8_t invert) {
    const morvane_enhanced_font *font = device_font(device);
    const unsigned int width = enhanced_get_string_width(font, points);
    const unsigned int height = enhanced_get_string_height(font, points);

    x = left_edge(x, width, alignment);
    if (!fits_display(device->display_info, x, y, width, height))
        return MORVANE_CODE_ERROR;

    // Within the display, so both sides fit an int.
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const size_t row_size = static_cast<size_t>((24 * w + 31) / 32) * 4;
    std::vector<uint8_t> buffer(kBitmapHeaderSize + row_size * static_cast<size_t>(h));
    morvane_bitmap bmp{};
    morvane_bitmap_init(&bmp, buffer.data(), w, h);
    enhanced_draw_string_aligned(&bmp, font, points, 0, 0, w, h, MORVANE_ALIGN_BEGIN,
                                 MORVANE_ALIGN_BEGIN, kOpaqueBlack);
    if (invert != 0)
        invert_pixels(bmp);

    return morvane_transfer_bitmap_to_device(device, &bmp, x, y, text_depth(*device, *font));
}

}  // namespace

}  // namespace morvane::display

using namespace morvane::display;

extern "C" {

morvane_error_code morvane_device_draw_text_encoded(morvane_device *device, const char *data,
                                                    int32_t dataLen, unsigned int x, unsigned int y,
                                                    morvane_font_alignment alignment,
                                                    uint8_t invert, const char *encoding) {
    MORVANE_FUNCTION_SCOPE();
    const CodePoints points = decode_text(data, dataLen, encoding);
    if (points == nullptr) {
        MORVANE_REPORT_ERROR("String encoding problem, unable to convert string.");
        return MORVANE_CODE_ERROR;
    }
    try {
        return draw_code_points(device, points.get(), x, y, alignment, invert);
    } catch (const std::bad_alloc &) {
        MORVANE_REPORT_ERROR("Unable to allocate memory for the text bitmap.");
        return MORVANE_CODE_ERROR;
    }
}

morvane_error_code morvane_device_draw_text(morvane_device *device, const char *text,
                                            unsigned int x, unsigned int y,
                                            morvane_font_alignment alignment, uint8_t invert) {
    MORVANE_FUNCTION_SCOPE();
    const int32_t length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    return morvane_device_draw_text_encoded(device, text, length, x, y, alignment, invert, kUtf8);
}

}  // extern "C"
