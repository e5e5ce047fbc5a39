// Cutting a bitmap into chunks and sending them: the four tile rules, the
// order of the tiles, depths, and failures on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/chunk_tiling.h"
#include "display/display_fixture.h"

namespace morvane::display_test {
namespace {

using sim::Direction;

// One bitmap's width, height and depth, with the tile width and height that tile_size is expected
// to give for it.
struct TileCase {
    int width;
    int height;
    int depth;
    int tile_width;
    int tile_height;
};

// Names a case in failure messages by its bitmap size and depth; the expected tile is left out.
void PrintTo(const TileCase &c, std::ostream *os) {
    *os << c.width << " x " << c.height << " at " << c.depth;
}

class TileSize : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileSize, FollowsTheFourRules) {
    const TileCase &c = GetParam();
    const display::TileSize tile = display::tile_size(c.width, c.height, c.depth);
    EXPECT_EQ(tile.width, c.tile_width);
    EXPECT_EQ(tile.height, c.tile_height);
}

// The cases sit on either side of the one-chunk bound: 240 × 64 × 1 = 15360 stays in one tile,
// while 255 × 64 × 1 = 16320 just passes 16312 and is cut to 16312 / 64 = 254 columns.
INSTANTIATE_TEST_SUITE_P(Rules, TileSize,
                         ::testing::Values(
                             // One tile while the bitmap fits a chunk.
                             TileCase{19, 5, 1, 19, 5}, TileCase{240, 64, 1, 240, 64},
                             TileCase{0, 0, 24, 0, 0},
                             // Full-height tiles for a wide bitmap: 16312 / (64 * 4) = 63.
                             TileCase{240, 64, 4, 63, 64}, TileCase{255, 64, 1, 254, 64},
                             // Full-width tiles: 16312 / (100 * 24) = 6.
                             TileCase{100, 100, 24, 100, 6}, TileCase{1, 20000, 1, 1, 16312},
                             // Squares: the integer part of the root of 16312 / 24 = 679.
                             TileCase{700, 800, 24, 26, 26}, TileCase{800, 700, 24, 26, 26},
                             TileCase{20000, 20000, 1, 127, 127}, TileCase{5000, 5000, 8, 45, 45}));

// Any depth between or beyond the four, 16 and 32 among them, is refused.
TEST(ChunkDepth, OnlyTheFourChunkFormatsAreSupported) {
    for (int depth : {1, 4, 8, 24}) EXPECT_TRUE(display::is_supported_depth(depth)) << depth;
    for (int depth : {-1, 0, 2, 3, 5, 16, 32})
        EXPECT_FALSE(display::is_supported_depth(depth)) << depth;
}

// The exact last-error text expected when a transfer at `depth` is refused; the tests compare it
// in full.
std::string depth_error(int depth) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Unsupported bit depth %d for the display, only 1, 4, 8 and 24 bits per pixel "
                  "can be sent.",
                  depth);
    return text;
}

// The position and size of a chunk; the defaulted == lets gtest's matchers and EXPECT_EQ compare
// whole lists of them.
struct Rect {
    int x;
    int y;
    int width;
    int height;
    bool operator==(const Rect &) const = default;
};

void PrintTo(const Rect &r, std::ostream *os) {
    *os << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

// Keeps only where each sent chunk lands and how big it is, in the order the pad received them.
std::vector<Rect> rectangles(const std::vector<sim::DisplayChunk> &chunks) {
    std::vector<Rect> out;
    for (const auto &c : chunks) out.push_back(Rect{c.x, c.y, c.width, c.height});
    return out;
}

class GreyPadTransfer : public DisplayTest {
  protected:
    // A 240 × 64 screen at depth 4, so the full-screen bitmap below takes the full-height tile
    // rule.
    sim::Profile profile() const override { return pad_profile(240, 64, 4); }
};

TEST_F(GreyPadTransfer, AFullScreenAtDepthFourGoesOutInFourFullHeightChunks) {
    OwnedBitmap bitmap(240, 64);
    ASSERT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 0, 0, 4), 1);
    // 240 columns in tiles of 63: three whole tiles reach x = 189, and the last takes the
    // remaining 240 − 189 = 51.
    EXPECT_THAT(rectangles(chunks()),
                ::testing::ElementsAre(Rect{0, 0, 63, 64}, Rect{63, 0, 63, 64},
                                       Rect{126, 0, 63, 64}, Rect{189, 0, 51, 64}));
    EXPECT_EQ(pad->status_reads(), 4) << "one interlock wait per chunk";
    for (const auto &chunk : chunks()) EXPECT_EQ(chunk.bits_per_pixel, 4);
}

TEST_F(GreyPadTransfer, AChunkFailingMidwayStopsTheTransferAndKeepsEarlierTiles) {
    OwnedBitmap bitmap(240, 64);
    morvane_fill_rectangle(bitmap.get(), 0, 0, 239, 63, 0x000000FF);
    // The pad is set to fail on report 103 at its third sending; the first two chunks (x 0 to 125)
    // reach the screen, the third fails and the fourth is never tried.
    pad->fail_nth_set(103, 3);
    EXPECT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 0, 0, 4), 0);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 103");
    EXPECT_EQ(pad->count(Direction::Set, 103), 3u) << "nothing after the failed chunk";

    const sim::Screen screen = sim::screen_of(*pad);
    EXPECT_EQ(screen.grey_at(0, 0), 0);
    EXPECT_EQ(screen.grey_at(125, 63), 0);
    EXPECT_EQ(screen.grey_at(126, 0), 0xFF) << "the failed chunk";
    EXPECT_EQ(screen.grey_at(239, 63), 0xFF) << "never sent";
}

TEST_F(GreyPadTransfer, AStuckDisplayInterlockSendsNothing) {
    OwnedBitmap bitmap(10, 10);
    // An interlock that never clears; the transfer gives up after 100 status reads, before any
    // chunk is sent.
    pad->script_interlock(sim::kDisplay, -1);
    EXPECT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 0, 0, 4), 0);
    EXPECT_EQ(pad->count(Direction::Set, 103), 0u);
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_THAT(morvane_get_last_error(),
                ::testing::StartsWith("Problem waiting for firmware interlock"));
}

// Each refused depth sets its own error, and the pad's log stays empty, so the depth is checked
// before any report goes out.
TEST_F(DisplayTest, OtherDepthsAreRefusedBeforeAnythingIsSent) {
    OwnedBitmap bitmap(10, 10);
    for (int depth : {0, 2, 16, 32}) {
        EXPECT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 0, 0, depth), 0);
        EXPECT_EQ(morvane_get_last_error(), depth_error(depth));
    }
    EXPECT_TRUE(pad->log().empty());
}

// A zero width or a zero height is a success with no traffic at all.
TEST_F(DisplayTest, AnEmptyBitmapSendsNothingAndSucceeds) {
    OwnedBitmap empty_width(0, 5);
    OwnedBitmap empty_height(5, 0);
    EXPECT_EQ(morvane_transfer_bitmap_to_device(device, empty_width.get(), 0, 0, 1), 1);
    EXPECT_EQ(morvane_transfer_bitmap_to_device(device, empty_height.get(), 0, 0, 1), 1);
    EXPECT_TRUE(pad->log().empty());
}

class ColourPadTransfer : public DisplayTest {
  protected:
    sim::Profile profile() const override { return pad_profile(800, 800, 24); }
};

// At depth 24 a 100-wide bitmap takes tiles 6 rows high: 16 whole tiles cover rows 0 to 95, and
// the last has the 4 rows left; every rectangle is shifted by the target position (300, 500).
TEST_F(ColourPadTransfer, ASquareBitmapGoesOutInFullWidthChunks) {
    OwnedBitmap bitmap(100, 100);
    ASSERT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 300, 500, 24), 1);
    std::vector<Rect> expected;
    for (int y = 0; y < 96; y += 6) expected.push_back(Rect{300, 500 + y, 100, 6});
    expected.push_back(Rect{300, 596, 100, 4});
    EXPECT_EQ(rectangles(chunks()), expected);
}

TEST_F(ColourPadTransfer, ALargeBitmapGoesOutInSquaresColumnByColumn) {
    OwnedBitmap bitmap(700, 800);
    // A diagonal, so every tile carries different pixels.
    morvane_draw_line(bitmap.get(), 0, 0, 699, 799, 0xFF0000FF);
    ASSERT_EQ(morvane_transfer_bitmap_to_device(device, bitmap.get(), 0, 0, 24), 1);

    // The x loop is outside, so tiles go down a whole column before the next column starts.
    std::vector<Rect> expected;
    for (int x = 0; x < 700; x += 26)
        for (int y = 0; y < 800; y += 26)
            expected.push_back(Rect{x, y, std::min(26, 700 - x), std::min(26, 800 - y)});
    EXPECT_EQ(rectangles(chunks()), expected);
    // 700 / 26 gives 26 whole columns and a 24-wide one, 27 in all; 800 / 26 gives 30 whole rows
    // and a 20-high one, 31 in all.
    EXPECT_EQ(expected.size(), 27u * 31u);
    EXPECT_EQ(expected.back(), (Rect{676, 780, 24, 20}));

    // The pad shows the same picture.
    const sim::Screen screen = sim::screen_of(*pad);
    int differing = 0;
    for (int x = 0; x < 700; ++x)
        for (int y = 0; y < 800; ++y)
            if (screen.rgb_at(x, y) != morvane_get_pixel(&*bitmap, x, y) >> 8)
                ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(screen.rgb_at(0, 0), 0xFF0000u);
    EXPECT_EQ(screen.rgb_at(699, 799), 0xFF0000u);
}

}  // namespace
}  // namespace morvane::display_test
