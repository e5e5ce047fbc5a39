// Tile sizes of bitmap transfers.
#include "display/chunk_tiling.h"

#include <cmath>
#include <cstdint>

namespace morvane::display {

bool is_supported_depth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

TileSize tile_size(int width, int height, int depth) {
    // 64-bit products: a large bitmap at 24 bits would overflow an int.
    const int64_t w = width;
    const int64_t h = height;
    const int64_t d = depth;
    const int64_t budget = kChunkBitBudget;

    if (w * h * d < budget)
        return {width, height};
    if (w > h && h * d < budget)
        return {static_cast<int>(budget / (h * d)), height};
    if (w * d < budget)
        return {width, static_cast<int>(budget / (w * d))};
    const int side = static_cast<int>(std::sqrt(static_cast<double>(budget / d)));
    return {side, side};
}

}  // namespace morvane::display
