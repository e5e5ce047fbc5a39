// The in-memory 24-bit bitmap: BMP header, pixel access and blending.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "internal.h"
#include "morvane/morvane-graphics.h"

// The colour blend is defined in single precision. x87 arithmetic (i386
// without -mfpmath=sse) keeps intermediate results wider and gives other
// colours.
#if !defined(__FLT_EVAL_METHOD__) || __FLT_EVAL_METHOD__ != 0
#error "float arithmetic must be evaluated in single precision (on i386: -msse2 -mfpmath=sse)"
#endif

namespace {

// Size of the BMP file header (14 bytes) plus the 40-byte info header written at offset 14, so the
// pixel array starts at byte 54.
constexpr int kHeaderSize = 54;

// Writes the low 16 bits of v little-endian: low byte first.
void put_u16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Little-endian 32-bit write as two 16-bit halves, low half first.
void put_u32(uint8_t *p, uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}

// A null bitmap or null raster rejects every coordinate, so each pixel operation on an empty or
// refused bitmap does nothing.
bool inside(const morvane_bitmap *bmp, int x, int y) {
    return bmp != nullptr && bmp->raster != nullptr && x >= 0 && y >= 0 && x < bmp->width &&
           y < bmp->height;
}

// BMP rows are stored bottom-up, so y = 0 is the last stored row: with height 10, y = 0 maps to
// row 9. Each pixel takes 3 bytes and rows are rowSize apart, padding included. Callers must check
// inside() first.
uint8_t *pixel_address(const morvane_bitmap *bmp, int x, int y) {
    const auto row = static_cast<std::size_t>(bmp->height - 1 - y);
    return bmp->raster + row * static_cast<std::size_t>(bmp->rowSize) +
           3 * static_cast<std::size_t>(x);
}

}  // namespace

extern "C" {

// Compression, resolution and palette fields stay zero from the memset. The height is written as
// given; a positive value marks bottom-up rows, matching pixel_address. `bytes` must hold at least
// 54 bytes.
void morvane_bitmap_write_header(uint8_t *bytes, int totalSize, int arraySize, int width,
                                 int height) {
    if (bytes == nullptr) {
        return;
    }
    std::memset(bytes, 0, kHeaderSize);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_u32(bytes + 2, static_cast<uint32_t>(totalSize));
    put_u32(bytes + 10, kHeaderSize);
    put_u32(bytes + 14, 40);
    put_u32(bytes + 18, static_cast<uint32_t>(width));
    put_u32(bytes + 22, static_cast<uint32_t>(height));
    put_u16(bytes + 26, 1);
    put_u16(bytes + 28, 24);
    put_u32(bytes + 34, static_cast<uint32_t>(arraySize));
}

// The struct is reset first, so any refusal below leaves a zero-size bitmap with a null raster, on
// which every pixel call is a no-op. `buffer` must hold totalSize bytes.
void morvane_bitmap_init(morvane_bitmap *bmp, uint8_t *buffer, int width, int height) {
    if (bmp == nullptr) {
        return;
    }
    *bmp = morvane_bitmap{};
    if (buffer == nullptr || width < 0 || height < 0) {
        return;
    }
    // Sizes are worked out in 64 bits; a buffer whose size does not fit an
    // int is refused rather than wrapped.
    const int64_t row_size = ((24 * static_cast<int64_t>(width) + 31) / 32) * 4;
    // Each row is padded to a multiple of 4 bytes: width 5 gives (120 + 31) / 32 * 4 = 16 bytes,
    // 15 of pixels and 1 of padding.
    const int64_t array_size = row_size * height;
    const int64_t total_size = array_size + kHeaderSize;
    if (total_size > std::numeric_limits<int>::max()) {
        return;
    }
    bmp->rowSize = static_cast<int>(row_size);
    bmp->arraySize = static_cast<int>(array_size);
    bmp->totalSize = static_cast<int>(total_size);
    bmp->width = width;
    bmp->height = height;
    bmp->headerSize = kHeaderSize;
    std::memset(buffer, 0, kHeaderSize);
    bmp->bitmap = buffer;
    bmp->raster = buffer + kHeaderSize;
    // The raster, padding included, starts as all 0xFF, which is white.
    std::memset(bmp->raster, 0xFF, static_cast<std::size_t>(array_size));
    morvane_bitmap_write_header(buffer, bmp->totalSize, bmp->arraySize, width, height);
}

// Colours are 0xRRGGBBAA with alpha in the low byte. The result alpha is 1 - (1 - fa)(1 - ba).
// Each channel is (f*fa + (1 - fa)*b*ba) / a, scaled back to 0..255.
morvane_gcolor morvane_color_blend(morvane_gcolor fg, morvane_gcolor bg) {
    // Single precision throughout, truncating: black at alpha 128 over white
    // gives 126 per channel, not 127.
    const auto fa = static_cast<float>(static_cast<double>(fg & 0xFF) / 255.0);
    const auto ba = static_cast<float>(static_cast<double>(bg & 0xFF) / 255.0);
    // An opaque foreground is returned as is, alpha included.
    if (fa == 1.0f) {
        return fg;
    }
    // With fa at least 0.000001, a is never below fa, so the divisions by a below never divide by
    // zero.
    if (fa < 0.000001f) {
        return bg;
    }
    const float a = 1.0f - (1.0f - fa) * (1.0f - ba);
    auto channel = [&](int shift) -> uint32_t {
        const float f = static_cast<float>((fg >> shift) & 0xFF) / 255.0f;
        const float b = static_cast<float>((bg >> shift) & 0xFF) / 255.0f;
        const float v = (f * fa / a + (1.0f - fa) * (b * ba) / a) * 255.0f;
        return static_cast<uint32_t>(static_cast<int>(v)) & 0xFF;
    };
    // The blend result is always opaque.
    return channel(24) << 24 | channel(16) << 16 | channel(8) << 8 | 0xFF;
}

void morvane_set_pixel(morvane_bitmap *bmp, int x, int y, morvane_gcolor color) {
    if (!inside(bmp, x, y)) {
        return;
    }
    // A translucent colour is blended over the current pixel. The raster has no alpha, so what is
    // stored is always the opaque blend.
    if ((color & 0xFF) != 0xFF) {
        color = morvane_color_blend(color, morvane_get_pixel(bmp, x, y));
    }
    uint8_t *p = pixel_address(bmp, x, y);
    // The raster byte order is blue, green, red: blue comes from bits 8 to 15, red from the top
    // byte.
    p[0] = static_cast<uint8_t>(color >> 8);
    p[1] = static_cast<uint8_t>(color >> 16);
    p[2] = static_cast<uint8_t>(color >> 24);
}

morvane_gcolor morvane_get_pixel(const morvane_bitmap *bmp, int x, int y) {
    if (!inside(bmp, x, y)) {
        // Out-of-range reads give opaque white, the same as a fresh raster.
        return 0xFFFFFFFFu;
    }
    const uint8_t *p = pixel_address(bmp, x, y);
    return static_cast<uint32_t>(p[2]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[0]) << 8 | 0xFFu;
}

// Every pixel goes through morvane_set_pixel, so a translucent colour blends over the existing
// content instead of replacing it.
void morvane_bitmap_clear(morvane_bitmap *bmp, morvane_gcolor color) {
    if (bmp == nullptr) {
        return;
    }
    for (int y = 0; y < bmp->height; ++y) {
        for (int x = 0; x < bmp->width; ++x) {
            morvane_set_pixel(bmp, x, y, color);
        }
    }
}

void morvane_bitmap_copy(const morvane_bitmap *src, morvane_bitmap *dst, int srcX, int srcY,
                         int dstX, int dstY, int width, int height) {
    if (src == nullptr || dst == nullptr) {
        return;
    }
    // Only offsets whose destination lies inside dst can change anything;
    // the order of the remaining steps (column by column) is kept, so an
    // overlapping copy within one bitmap behaves as the full walk would.
    const morvane::graphics::Span xs =
        morvane::graphics::clip_span(0, static_cast<int64_t>(width) - 1, -int64_t{dstX},
                                     static_cast<int64_t>(dst->width) - 1 - dstX);
    // Example: dstX = -3, width 10, dst->width 5. xs runs from max(0, 3) = 3 to min(9, 4 + 3) = 7,
    // so destination columns 0 to 4 are written.
    const morvane::graphics::Span ys =
        morvane::graphics::clip_span(0, static_cast<int64_t>(height) - 1, -int64_t{dstY},
                                     static_cast<int64_t>(dst->height) - 1 - dstY);
    for (int64_t x = xs.first; x <= xs.last; ++x) {
        for (int64_t y = ys.first; y <= ys.last; ++y) {
            const int64_t sx = srcX + x;
            const int64_t sy = srcY + y;
            // Source pixels outside src, or beyond the int range, read as opaque white. The value
            // read is always opaque, so set_pixel writes it without blending.
            const morvane_gcolor c =
                morvane::graphics::fits_int(sx, sy)
                    ? morvane_get_pixel(src, static_cast<int>(sx), static_cast<int>(sy))
                    : 0xFFFFFFFFu;
            morvane_set_pixel(dst, static_cast<int>(dstX + x), static_cast<int>(dstY + y), c);
        }
    }
}

}  // extern "C"
