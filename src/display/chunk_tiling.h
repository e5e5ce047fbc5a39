// How a bitmap is cut into display chunks: the tile size that keeps every
// chunk within the bits one report carries.
#pragma once

namespace morvane::display {

// Bits of pixels one chunk carries (its 2039 graphic bytes).
inline constexpr int kChunkBitBudget = 16312;

struct TileSize {
    int width;
    int height;
};

// Depths the pad's chunk format defines: one bit, four-bit grey (sent at 4
// and 8) and RGB.
bool is_supported_depth(int depth);

// The tile of a width x height bitmap at `depth` bits per pixel (a
// supported depth): the whole bitmap when it fits, else full-height tiles
// for a wide bitmap, else full-width tiles, else squares. Every side is at
// least 1 pixel.
TileSize tile_size(int width, int height, int depth);

}  // namespace morvane::display
