// Bitmaps as text, for golden comparisons in tests.
#ifndef MORVANE_TEST_ASCII_ART_H
#define MORVANE_TEST_ASCII_ART_H

#include <string>

#include "morvane/morvane-graphics.h"

namespace morvane_test {

// One line per bitmap row, top row first, each ending in '\n': '.' for a
// white pixel (0xFFFFFFFF) and '#' for any other colour.
std::string to_ascii_art(const morvane_bitmap &bmp);

// The same for the rectangle of w x h pixels whose top-left corner is (x, y);
// pixels outside the bitmap read as white.
std::string to_ascii_art(const morvane_bitmap &bmp, int x, int y, int w, int h);

}  // namespace morvane_test

#endif
