// The pad's pixel formats: how the pixels of a tile become the graphic
// bytes of a display chunk.
#pragma once

#include <cstdint>
#include <span>

#include "morvane/morvane-graphics.h"

namespace morvane::display {

// One-bit pixels: dark when red + green + blue is at most 383.
bool is_dark(morvane_gcolor color);

// Four-bit grey (0 black, 15 white): the mean of red, green and blue
// scaled to 0..15, computed wholly in double precision and rounded to the
// nearest level, halves away from zero.
uint8_t grey_level(morvane_gcolor color);

// Packs the width x height block of `bmp` whose top-left corner is
// (left, top) into `graphic`, column by column from the left, each column
// from the top down, without realignment between columns:
//   1 bit:      one bit per pixel, set when dark, first pixel in the MSB;
//   4 and 8:    one grey level per nibble, first pixel in the low nibble;
//   24:         red, green, blue bytes.
// `graphic` must be zeroed and large enough; `depth` must be supported.
void pack_tile(const morvane_bitmap &bmp, int left, int top, int width, int height, int depth,
               std::span<uint8_t> graphic);

}  // namespace morvane::display
