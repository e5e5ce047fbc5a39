// Packing of bitmap pixels into the chunk formats of the pad.
#include "display/pixel_packing.h"

#include <cmath>

namespace morvane::display {

namespace {

// The colour keeps red in its top byte, then green, then blue; the low byte never enters any value
// computed in this file.
unsigned red_of(morvane_gcolor color) {
    return (color >> 24) & 0xFF;
}
unsigned green_of(morvane_gcolor color) {
    return (color >> 16) & 0xFF;
}
unsigned blue_of(morvane_gcolor color) {
    return (color >> 8) & 0xFF;
}

// Half of the largest sum of 765, rounded down: a grey of 127 in each channel (sum 381) counts as
// dark, and 128 in each (sum 384) counts as light.
constexpr unsigned kDarkSumLimit = 383;

}  // namespace

bool is_dark(morvane_gcolor color) {
    return red_of(color) + green_of(color) + blue_of(color) <= kDarkSumLimit;
}

uint8_t grey_level(morvane_gcolor color) {
    // White sums to 765, which gives 765 / 765 * 15 = 15. A sum of 26 gives about 0.51, which
    // rounds to level 1.
    const double sum = red_of(color) + green_of(color) + blue_of(color);
    // std::round rounds halves away from zero.
    return static_cast<uint8_t>(std::round(sum / 3.0 / 255.0 * 15.0));
}

void pack_tile(const morvane_bitmap &bmp, int left, int top, int width, int height, int depth,
               std::span<uint8_t> graphic) {
    size_t index = 0;  // pixel number within the tile, running across columns
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row, ++index) {
            const morvane_gcolor color = morvane_get_pixel(&bmp, left + column, top + row);
            switch (depth) {
                case 1:
                    // Pixel index 9 sets 0x40 in byte 1. Bits are only ever OR-ed in, which is why
                    // the buffer must start zeroed.
                    if (is_dark(color))
                        graphic[index / 8] |= static_cast<uint8_t>(0x80u >> (index % 8));
                    break;
                case 4:
                case 8:
                    // Index 0 fills bits 0 to 3 of byte 0 and index 1 fills bits 4 to 7. Depth 8
                    // packs the same nibbles as depth 4.
                    graphic[index / 2] |=
                        static_cast<uint8_t>(grey_level(color) << (index % 2 == 0 ? 0 : 4));
                    break;
                default:
                    // Any other depth takes three bytes per pixel, so pixel i fills bytes 3i to
                    // 3i+2.
                    graphic[index * 3] = static_cast<uint8_t>(red_of(color));
                    graphic[index * 3 + 1] = static_cast<uint8_t>(green_of(color));
                    graphic[index * 3 + 2] = static_cast<uint8_t>(blue_of(color));
                    break;
            }
        }
    }
}

}  // namespace morvane::display
