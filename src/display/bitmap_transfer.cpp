// Sending a bitmap to the display, tile by tile.
#include <algorithm>
#include <span>

#include "base/log.h"
#include "display/chunk_tiling.h"
#include "display/pixel_packing.h"
#include "morvane/morvane-display.h"

using namespace morvane;

extern "C" {

morvane_error_code morvane_transfer_bitmap_to_device(morvane_device *device,
                                                     const morvane_bitmap *bmp, unsigned int x,
                                                     unsigned int y, int depth) {
    MORVANE_FUNCTION_SCOPE();
    // Any other depth has no chunk format, and its tiles would not match
    // the bytes packed for them.
    if (!display::is_supported_depth(depth)) {
        MORVANE_REPORT_ERROR(
            "Unsupported bit depth %d for the display, only 1, 4, 8 and 24 bits per pixel can be "
            "sent.",
            depth);
        return MORVANE_CODE_ERROR;
    }
    const int width = bmp->width;
    const int height = bmp->height;
    if (width <= 0 || height <= 0)
        return MORVANE_CODE_SUCCESS;

    const display::TileSize tile = display::tile_size(width, height, depth);
    for (int left = 0; left < width; left += tile.width) {
        for (int top = 0; top < height; top += tile.height) {
            morvane_hid_feature_display_chunk chunk{};
            chunk.width = static_cast<uint16_t>(std::min(tile.width, width - left));
            chunk.height = static_cast<uint16_t>(std::min(tile.height, height - top));
            chunk.bits_per_pixel = static_cast<uint8_t>(depth);
            chunk.x = static_cast<uint16_t>(x + static_cast<unsigned>(left));
            chunk.y = static_cast<uint16_t>(y + static_cast<unsigned>(top));
            display::pack_tile(*bmp, left, top, chunk.width, chunk.height, depth,
                               std::span<uint8_t>(chunk.graphic));
            // Tiles sent before a failure stay on the display.
            if (morvane_set_display_chunk(device, chunk) != MORVANE_CODE_SUCCESS)
                return MORVANE_CODE_ERROR;
        }
    }
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
