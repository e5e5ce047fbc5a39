// The bitmap record, its BMP header, pixel access, blending, clearing, copying.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "graphics/test_bitmap.h"
#include "morvane/morvane-graphics.h"
#include "support/ascii_art.h"

namespace {

using morvane_test::TestBitmap;
using morvane_test::to_ascii_art;

// Colours are 0xRRGGBBAA with alpha in the low byte, so both of these are opaque.
constexpr morvane_gcolor kWhite = 0xFFFFFFFFu;
constexpr morvane_gcolor kBlack = 0x000000FFu;

// The expected layout for one width and height: bytes per padded row, raster bytes and file bytes.
struct SizeCase {
    int width, height, row_size, array_size, total_size;
};

// Names each parameter case by its size in gtest's output.
void PrintTo(const SizeCase &c, std::ostream *os) {
    *os << c.width << "x" << c.height;
}

class BitmapSizes : public ::testing::TestWithParam<SizeCase> {};

// A row holds 3 bytes per pixel rounded up to a multiple of four: 5 wide needs 15, padded to 16;
// the raster is row size times height, and the total adds the 54-byte header, so 5x1 gives 16, 16
// and 70.
TEST_P(BitmapSizes, RowsArePaddedToFourBytes) {
    const SizeCase c = GetParam();
    TestBitmap b(c.width, c.height);
    EXPECT_EQ(b->rowSize, c.row_size);
    EXPECT_EQ(b->arraySize, c.array_size);
    EXPECT_EQ(b->totalSize, c.total_size);
    EXPECT_EQ(b->headerSize, 54);
    EXPECT_EQ(b->width, c.width);
    EXPECT_EQ(b->height, c.height);
    // The header starts at the caller's buffer and the raster follows right after its 54 bytes.
    EXPECT_EQ(b->bitmap, b.buffer.data());
    EXPECT_EQ(b->raster, b.buffer.data() + 54);
}

// A width of 0 gives empty rows, and a height of 0 keeps the 12-byte row but no raster; either way
// only the 54-byte header remains.
INSTANTIATE_TEST_SUITE_P(Sizes, BitmapSizes,
                         ::testing::Values(SizeCase{5, 1, 16, 16, 70}, SizeCase{4, 2, 12, 24, 78},
                                           SizeCase{1, 1, 4, 4, 58}, SizeCase{3, 3, 12, 36, 90},
                                           SizeCase{240, 64, 720, 46080, 46134},
                                           SizeCase{0, 3, 0, 0, 54}, SizeCase{3, 0, 12, 0, 54}));

TEST(BitmapHeader, FourByTwoHeaderBytes) {
    TestBitmap b(4, 2);
    // 78 is 54 header bytes plus 24 raster bytes, two rows of 12 (4 pixels of 3 bytes, so no
    // padding is needed).
    const std::array<uint8_t, 54> expected = {'B', 'M', 78, 0, 0, 0,  // file size
                                              0,   0,   0,  0,        // reserved
                                              54,  0,   0,  0,        // pixel data offset
                                              40,  0,   0,  0,        // information header size
                                              4,   0,   0,  0,        // width
                                              2,   0,   0,  0,        // height, positive: bottom-up
                                              1,   0,                 // planes
                                              24,  0,                 // bits per pixel
                                              0,   0,   0,  0,        // no compression
                                              24,  0,   0,  0,        // pixel data size
                                              0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(b.buffer.size(), 78u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(b.buffer[i], expected[i]) << "header byte " << i;
    }
}

TEST(BitmapHeader, WriteHeaderUsesLittleEndianFields) {
    std::array<uint8_t, 54> bytes{};
    bytes.fill(0xAA);
    // The checks show the argument order: file size at byte 2, raster size at byte 34, width at
    // byte 18 and height at byte 22, each written least significant byte first.
    morvane_bitmap_write_header(bytes.data(), 0x01020304, 0x0A0B0C0D, 0x11223344, 0x55667788);
    EXPECT_EQ(bytes[2], 0x04);
    EXPECT_EQ(bytes[5], 0x01);
    EXPECT_EQ(bytes[18], 0x44);
    EXPECT_EQ(bytes[21], 0x11);
    EXPECT_EQ(bytes[22], 0x88);
    EXPECT_EQ(bytes[25], 0x55);
    EXPECT_EQ(bytes[34], 0x0D);
    EXPECT_EQ(bytes[37], 0x0A);
    // The buffer was filled with 0xAA first, so these zeros show that the writer sets the
    // reserved, compression and trailing fields itself.
    for (int i : {6, 7, 8, 9, 30, 31, 32, 33, 38, 45, 53}) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
}

TEST(BitmapInit, EveryPixelStartsWhite) {
    TestBitmap b(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(morvane_get_pixel(b.get(), x, y), kWhite);
        }
    }
    // Padding bytes are included: 5 pixels take 15 bytes of each 16-byte row, and the 16th is 0xFF
    // as well.
    for (std::size_t i = 54; i < b.buffer.size(); ++i) {
        EXPECT_EQ(b.buffer[i], 0xFF);
    }
}

TEST(BitmapInit, RefusesNegativeAndOversizedDimensions) {
    // 30000x30000 needs 2.7e9 raster bytes and 0x7FFFFFFF pixels needs three times that, both more
    // than an int holds.
    const std::array<std::pair<int, int>, 4> cases = {
        {{-1, 4}, {4, -1}, {30000, 30000}, {0x7FFFFFFF, 1}}};
    for (auto [w, h] : cases) {
        std::vector<uint8_t> buffer(128, 0x5A);
        morvane_bitmap bmp;
        // Nonzero values placed first show that a refused init clears the record instead of
        // leaving it as it was.
        bmp.width = 99;
        bmp.bitmap = buffer.data();
        morvane_bitmap_init(&bmp, buffer.data(), w, h);
        EXPECT_EQ(bmp.bitmap, nullptr) << w << "x" << h;
        EXPECT_EQ(bmp.raster, nullptr);
        EXPECT_EQ(bmp.width, 0);
        EXPECT_EQ(bmp.totalSize, 0);
        EXPECT_EQ(bmp.rowSize, 0);
        for (uint8_t byte : buffer) {
            ASSERT_EQ(byte, 0x5A) << "buffer written for " << w << "x" << h;
        }
        morvane_set_pixel(&bmp, 0, 0, kBlack);  // harmless on a refused record
        // A refused record reads as white, like any pixel outside a bitmap.
        EXPECT_EQ(morvane_get_pixel(&bmp, 0, 0), kWhite);
    }
}

TEST(BitmapInit, EmptyBitmapIsLegal) {
    // 0x0 is a header-only bitmap; pixel access on it behaves as access outside.
    TestBitmap b(0, 0);
    EXPECT_EQ(b->totalSize, 54);
    EXPECT_EQ(b.buffer[0], 'B');
    morvane_set_pixel(b.get(), 0, 0, kBlack);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 0), kWhite);
}

TEST(BitmapPixels, StoredBottomUpAsBlueGreenRed) {
    TestBitmap b(5, 2);
    // y=0 is the top row, stored last: in a 5-wide bitmap rows are 16 bytes, so it starts at
    // raster offset 16, blue byte first.
    morvane_set_pixel(b.get(), 0, 0, 0x112233FFu);  // top row: second row in memory
    // y=1 is the bottom row, stored first; pixel x=4 starts at 4*3 = 12.
    morvane_set_pixel(b.get(), 4, 1, 0x445566FFu);  // bottom row: first in memory
    const uint8_t *raster = b.buffer.data() + 54;
    EXPECT_EQ(raster[16 + 0], 0x33);
    EXPECT_EQ(raster[16 + 1], 0x22);
    EXPECT_EQ(raster[16 + 2], 0x11);
    EXPECT_EQ(raster[12], 0x66);
    EXPECT_EQ(raster[13], 0x55);
    EXPECT_EQ(raster[14], 0x44);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 0), 0x112233FFu);
    EXPECT_EQ(morvane_get_pixel(b.get(), 4, 1), 0x445566FFu);
}

TEST(BitmapPixels, OutsideReadsWhiteAndWritesNothing) {
    TestBitmap b(4, 3);
    const std::vector<uint8_t> before = b.buffer;
    // Extreme coordinates must be refused as outside just like those one step past an edge.
    const std::array<std::pair<int, int>, 6> outside = {
        {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT32_MIN, 1}, {1, INT32_MAX}}};
    for (auto [x, y] : outside) {
        morvane_set_pixel(b.get(), x, y, kBlack);
        EXPECT_EQ(morvane_get_pixel(b.get(), x, y), kWhite) << x << "," << y;
    }
    // The whole buffer, header and padding included, is unchanged.
    EXPECT_EQ(b.buffer, before);
}

struct BlendCase {
    morvane_gcolor fg, bg, expected;
};

void PrintTo(const BlendCase &c, std::ostream *os) {
    *os << std::hex << c.fg << " over " << c.bg;
}

class Blend : public ::testing::TestWithParam<BlendCase> {};

// The table shows that the result is always opaque, that alpha 0 yields the background and that
// alpha 255 yields the foreground.
TEST_P(Blend, SinglePrecisionOver) {
    const BlendCase c = GetParam();
    EXPECT_EQ(morvane_color_blend(c.fg, c.bg), c.expected) << std::hex << c.fg << " over " << c.bg;
}

INSTANTIATE_TEST_SUITE_P(Table, Blend,
                         ::testing::Values(
                             // Black at half alpha over white truncates to 126, not 127.
                             BlendCase{0x00000080u, kWhite, 0x7E7E7EFFu},
                             // Alpha 1 darkens white by one step.
                             BlendCase{0x00000001u, kWhite, 0xFEFEFEFFu},
                             // Alpha 0 returns the background unchanged, even a translucent one.
                             BlendCase{0x12345600u, kWhite, kWhite},
                             BlendCase{0xFF000000u, 0x11223344u, 0x11223344u},
                             // Opaque foreground is returned unchanged.
                             BlendCase{0x123456FFu, 0xABCDEF12u, 0x123456FFu},
                             // White at half alpha over black.
                             BlendCase{0xFFFFFF80u, kBlack, 0x808080FFu},
                             // Translucent over translucent: the result is always opaque.
                             BlendCase{0xFF000080u, 0x0000FF80u, 0xAA0054FFu},
                             // Over a fully transparent background the foreground colour shows.
                             BlendCase{0x80402010u, 0x00000000u, 0x804020FFu}));

TEST(BitmapPixels, TranslucentColourBlendsOverThePixel) {
    TestBitmap b(2, 1);
    // set_pixel blends a translucent colour over the current white pixel, giving the same value as
    // the blend table.
    morvane_set_pixel(b.get(), 0, 0, 0x00000080u);
    morvane_set_pixel(b.get(), 1, 0, 0x00000000u);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 0), 0x7E7E7EFFu);
    EXPECT_EQ(morvane_get_pixel(b.get(), 1, 0), kWhite);
}

TEST(BitmapClear, OpaqueColourReplacesTranslucentBlends) {
    TestBitmap b(3, 2);
    morvane_bitmap_clear(b.get(), 0x102030FFu);
    // In the ascii art '#' marks a dark pixel and '.' a light one.
    EXPECT_EQ(to_ascii_art(b.bmp), "###\n###\n");
    EXPECT_EQ(morvane_get_pixel(b.get(), 2, 1), 0x102030FFu);
    morvane_bitmap_clear(b.get(), kWhite);
    // Clearing with a translucent colour blends it over each pixel, so after the white clear every
    // pixel holds the half-black-over-white value.
    morvane_bitmap_clear(b.get(), 0x00000080u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(morvane_get_pixel(b.get(), x, y), 0x7E7E7EFFu);
        }
    }
}

TEST(BitmapCopy, CopiesClipsAndFillsWhiteFromOutsideTheSource) {
    TestBitmap src(3, 3);
    morvane_set_pixel(src.get(), 0, 0, 0x010203FFu);
    morvane_set_pixel(src.get(), 2, 2, 0x040506FFu);
    morvane_set_pixel(src.get(), 1, 1, 0x070809FFu);
    TestBitmap dst(5, 4);
    morvane_bitmap_clear(dst.get(), kBlack);
    // Columns 2..4 of the block come from outside src (x = 3, 4) and arrive white;
    // the last row of the block falls below dst and is dropped.
    morvane_bitmap_copy(src.get(), dst.get(), 1, 1, 2, 1, 4, 4);
    EXPECT_EQ(to_ascii_art(dst.bmp),
              "#####\n"
              "###..\n"
              "##.#.\n"
              "##...\n");
    EXPECT_EQ(morvane_get_pixel(dst.get(), 2, 1), 0x070809FFu);
    EXPECT_EQ(morvane_get_pixel(dst.get(), 3, 2), 0x040506FFu);
    // Pixels left of the block keep the black clear.
    EXPECT_EQ(morvane_get_pixel(dst.get(), 1, 1), kBlack);
}

}  // namespace
