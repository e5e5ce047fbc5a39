/*
 * Renders a bitmap, or a rectangle of it, as one text line per row; the whole-bitmap form passes
 * the rectangle at (0, 0) covering width by height.
 */
#include "support/ascii_art.h"

namespace morvane_test {

std::string to_ascii_art(const morvane_bitmap &bmp) {
    return to_ascii_art(bmp, 0, 0, bmp.width, bmp.height);
}

std::string to_ascii_art(const morvane_bitmap &bmp, int x, int y, int w, int h) {
    std::string art;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            art += morvane_get_pixel(&bmp, x + col, y + row) == 0xFFFFFFFFu ? '.' : '#';
        }
        art += '\n';
    }
    return art;
}

}  // namespace morvane_test
