// A bitmap that owns its buffer, for tests.
#ifndef MORVANE_TEST_GRAPHICS_TEST_BITMAP_H
#define MORVANE_TEST_GRAPHICS_TEST_BITMAP_H

#include <cstdint>
#include <vector>

#include "morvane/morvane-graphics.h"

namespace morvane_test {

struct TestBitmap {
    TestBitmap(int width, int height) {
        // Each row of 24-bit pixels is padded to a whole number of 4-byte words; width 5 gives
        // (120 + 31) / 32 = 4 words, so 16 bytes.
        const auto row = static_cast<std::size_t>(((24 * width + 31) / 32) * 4);
        // The zeroed buffer holds 54 bytes before the pixel rows.
        buffer.assign(54 + row * static_cast<std::size_t>(height), 0);
        morvane_bitmap_init(&bmp, buffer.data(), width, height);
    }
    morvane_bitmap *operator->() { return &bmp; }
    morvane_bitmap *get() { return &bmp; }

    // bmp is initialised with buffer.data(), so buffer must not be resized after construction.
    std::vector<uint8_t> buffer;
    morvane_bitmap bmp{};
};

}  // namespace morvane_test

#endif
