// Helpers shared by the graphics sources; not part of the public interface.
#ifndef MORVANE_GRAPHICS_INTERNAL_H
#define MORVANE_GRAPHICS_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <limits>

#include "morvane/morvane-graphics.h"

namespace morvane::graphics {

// An inclusive range of loop values; empty when first > last.
struct Span {
    int64_t first;
    int64_t last;
};

// The part of [first, last] that also lies in [lo, hi].
inline Span clip_span(int64_t first, int64_t last, int64_t lo, int64_t hi) {
    return Span{std::max(first, lo), std::min(last, hi)};
}

inline bool fits_int(int64_t x, int64_t y) {
    constexpr int64_t lo = std::numeric_limits<int>::min();
    constexpr int64_t hi = std::numeric_limits<int>::max();
    return x >= lo && x <= hi && y >= lo && y <= hi;
}

// Sets a pixel given in 64-bit coordinates; positions beyond the int range
// are off every bitmap and dropped.
inline void plot(morvane_bitmap *bmp, int64_t x, int64_t y, morvane_gcolor color) {
    if (fits_int(x, y)) {
        morvane_set_pixel(bmp, static_cast<int>(x), static_cast<int>(y), color);
    }
}

inline morvane_gcolor with_alpha(morvane_gcolor color, uint32_t alpha) {
    return (color & 0xFFFFFF00u) | (alpha & 0xFFu);
}

}  // namespace morvane::graphics

#endif
