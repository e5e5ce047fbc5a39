// The pad's pixel formats: the dark/light threshold, the grey levels, the
// packing order, and the pad showing what was packed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "display/display_fixture.h"
#include "display/pixel_packing.h"

namespace morvane::display_test {
namespace {

// Tests the helpers that turn bitmap colours into the pad's pixel formats. is_dark decides 1-bit
// pixels and grey_level gives the 4-bit levels used at 4 and 8 bits. pack_tile walks a rectangle
// of a bitmap column by column, top to bottom, and packs it into a chunk's graphic bytes. A final
// suite sends a whole bitmap to a 24-bit simulated pad at each depth and compares every shown
// pixel with what these helpers predict. rgb places red, green and blue in the top three bytes of
// a morvane_gcolor, with alpha 0xFF in the low byte.
constexpr morvane_gcolor rgb(unsigned red, unsigned green, unsigned blue) {
    return red << 24 | green << 16 | blue << 8 | 0xFF;
}

// The threshold is on r + g + b: 128 + 128 + 127 = 383 is dark, 384 is light. 255 + 128 + 0 = 383
// is dark as well, while 0 + 255 + 129 = 384 is not.
TEST(PixelFormat, ADarkPixelHasAChannelSumOfAtMost383) {
    EXPECT_TRUE(display::is_dark(rgb(128, 128, 127)));
    EXPECT_FALSE(display::is_dark(rgb(128, 128, 128)));
    EXPECT_TRUE(display::is_dark(rgb(0, 0, 0)));
    EXPECT_TRUE(display::is_dark(rgb(255, 128, 0)));
    EXPECT_FALSE(display::is_dark(rgb(255, 255, 255)));
    EXPECT_FALSE(display::is_dark(rgb(0, 255, 129)));
}

struct GreyCase {
    morvane_gcolor color;
    int level;
};

// Printing the colour in hex names the failing case in the parameterised test's output.
void PrintTo(const GreyCase &c, std::ostream *os) {
    *os << std::hex << c.color;
}

class GreyLevel : public ::testing::TestWithParam<GreyCase> {};

// For example, 255,0,0 gives 255 / 3 / 255 * 15 = 5.0, so level 5, and 128,128,128 gives 7.53,
// which rounds to 8.
TEST_P(GreyLevel, IsTheMeanScaledToFifteenInDoublePrecision) {
    EXPECT_EQ(display::grey_level(GetParam().color), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GreyLevel,
    ::testing::Values(GreyCase{rgb(255, 255, 255), 15}, GreyCase{rgb(0, 0, 0), 0},
                      GreyCase{rgb(17, 17, 17), 1}, GreyCase{rgb(128, 128, 128), 8},
                      GreyCase{rgb(255, 0, 0), 5},
                      // Sum 26: 26 / 3 / 255 * 15 = 0.51 rounds to 1; a mean
                      // truncated to an integer first (8) would give 0.
                      GreyCase{rgb(9, 9, 8), 1},
                      // Sum 77: 1.51 rounds to 2; the truncated mean 25 gives 1.
                      GreyCase{rgb(26, 26, 25), 2},
                      // Sum 25: 0.49 rounds down.
                      GreyCase{rgb(9, 8, 8), 0}));

// A 3 x 3 bitmap with distinct pixels: column 0 black, white, black;
// column 1 white, black, white; column 2 black, black, white.
class Pattern {
  public:
    // OwnedBitmap starts white, so only the dark pixels need painting; dark is indexed [x][y],
    // column first.
    Pattern() : bitmap_(3, 3) {
        const bool dark[3][3] = {{true, false, true}, {false, true, false}, {true, true, false}};
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                if (dark[x][y])
                    morvane_set_pixel(bitmap_.get(), x, y, 0x000000FF);
    }
    const morvane_bitmap &operator*() const { return *bitmap_; }
    morvane_bitmap *get() { return bitmap_.get(); }

  private:
    OwnedBitmap bitmap_;
};

TEST(PackTile, OneBitPixelsRunDownEachColumnFromTheMostSignificantBit) {
    Pattern pattern;
    std::array<uint8_t, 4> graphic{};
    // Nine 1-bit pixels fill 9 bits, with dark as 1; the untouched bytes past them stay zero.
    display::pack_tile(*pattern, 0, 0, 3, 3, 1, graphic);
    // Pixels in order: 1 0 1 | 0 1 0 | 1 1 0 -> 1010 1011 0(000 0000)
    EXPECT_THAT(graphic, ::testing::ElementsAre(0xAB, 0x00, 0, 0));
}

TEST(PackTile, GreyPixelsFillTheLowNibbleFirst) {
    Pattern pattern;
    std::array<uint8_t, 6> graphic{};
    // Level 15 is white. Pairs go low nibble then high: (0, 15) gives 0xF0 three times, (0, 0)
    // gives 0x00, and the ninth level 15 sits alone in the low nibble as 0x0F.
    display::pack_tile(*pattern, 0, 0, 3, 3, 4, graphic);
    // Levels in order: 0 15 0 | 15 0 15 | 0 0 15
    EXPECT_THAT(graphic, ::testing::ElementsAre(0xF0, 0xF0, 0xF0, 0x00, 0x0F, 0));
    std::array<uint8_t, 6> at_eight{};
    display::pack_tile(*pattern, 0, 0, 3, 3, 8, at_eight);
    EXPECT_EQ(at_eight, graphic) << "8 bits per pixel packs the same four-bit levels";
}

TEST(PackTile, ColourPixelsAreRedGreenBlue) {
    OwnedBitmap bitmap(2, 2);
    morvane_set_pixel(bitmap.get(), 0, 0, rgb(1, 2, 3));
    morvane_set_pixel(bitmap.get(), 0, 1, rgb(4, 5, 6));
    morvane_set_pixel(bitmap.get(), 1, 0, rgb(7, 8, 9));
    std::array<uint8_t, 13> graphic{};
    // 24 bits are three bytes per pixel, column by column: (0,0), (0,1), (1,0), then the unpainted
    // white (1,1). The thirteenth byte stays zero, so nothing is written past four pixels.
    display::pack_tile(*bitmap, 0, 0, 2, 2, 24, graphic);
    EXPECT_THAT(graphic, ::testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 255, 255, 0));
}

TEST(PackTile, ATileStartsAtItsOwnCorner) {
    Pattern pattern;
    std::array<uint8_t, 2> graphic{};
    // The 2 x 2 tile reads (1,1), (1,2), (2,1) and (2,2) from the pattern, not from (0,0).
    display::pack_tile(*pattern, 1, 1, 2, 2, 1, graphic);
    // (1,1) dark, (1,2) light, (2,1) dark, (2,2) light -> 1010
    EXPECT_EQ(graphic[0], 0xA0);
}

// The pad decodes every depth into the same picture.
class PatternOnThePad : public DisplayTest, public ::testing::WithParamInterface<int> {
  protected:
    // A 24-bit pad keeps every colour exactly, so the screen can be compared at each depth the
    // bitmap is sent in.
    sim::Profile profile() const override { return pad_profile(240, 64, 24); }
};

TEST_P(PatternOnThePad, ShowsWhatWasPacked) {
    OwnedBitmap bitmap(30, 20);
    morvane_fill_rectangle(bitmap.get(), 3, 2, 12, 15, 0x000000FF);
    // The grey line sums to 384, so it is light at 1 bit and level 8 at grey depths, adding
    // mid-tones beside the black and white.
    morvane_draw_line(bitmap.get(), 0, 19, 29, 0, 0x808080FF);
    const int depth = GetParam();
    // The bitmap lands at (100, 40); a return of 1 is success.
    ASSERT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 100, 40, depth), 1);

    const sim::Screen screen = sim::screen_of(*pad);
    int differing = 0;
    for (int x = 0; x < 30; ++x) {
        for (int y = 0; y < 20; ++y) {
            const morvane_gcolor color = morvane_get_pixel(&*bitmap, x, y);
            // Dropping the alpha byte leaves 0xRRGGBB, the colour a 24-bit transfer must show.
            uint32_t expected = color >> 8;
            if (depth == 1)
                expected = display::is_dark(color) ? 0x000000 : 0xFFFFFF;
            else if (depth != 24)
                expected = 0x010101u * (display::grey_level(color) * 17u);
            if (screen.rgb_at(100 + x, 40 + y) != expected)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PatternOnThePad, ::testing::Values(1, 4, 8, 24));

}  // namespace
}  // namespace morvane::display_test
