// The depth text goes out at: what both the display and the font can show,
// refused when the pad's chunk format has no such depth.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/display_fixture.h"
#include "display/pixel_packing.h"

namespace morvane::display_test {
namespace {

using sim::Direction;

// An enhanced font built by a test: glyphs of one byte per pixel (or one
// bit, by bitDepth) added one by one.
class TestFont {
  public:
    explicit TestFont(int bit_depth) { font_.bitDepth = bit_depth; }

    void add(int32_t code_point, uint8_t width, uint8_t height,
             const std::vector<uint8_t> &raster) {
        morvane_font_char glyph{};
        glyph.width = width;
        glyph.height = height;
        glyph.rasterLen = static_cast<uint32_t>(raster.size());
        // rasterLen records how many raster bytes the glyph uses.
        std::copy(raster.begin(), raster.end(), glyph.raster);
        indexes_.push_back(code_point);
        glyphs_.push_back(glyph);
    }

    // The count and pointers are refreshed on each call, because adding glyphs can reallocate both
    // vectors; call it again after any later add.
    morvane_enhanced_font *get() {
        font_.glyphCount = static_cast<int>(glyphs_.size());
        font_.indexes = indexes_.data();
        font_.glyphs = glyphs_.data();
        return &font_;
    }

  private:
    morvane_enhanced_font font_{};
    std::vector<int32_t> indexes_;
    std::vector<morvane_font_char> glyphs_;
};

constexpr const char *kDepthError =
    "Unsupported bit depth %d for the display, only 1, 4, 8 and 24 bits per pixel can be sent.";

// 200 characters holds the message with any int substituted.
std::string depth_error(int depth) {
    char text[200];
    std::snprintf(text, sizeof text, kDepthError, depth);
    return text;
}

class GreyPadTest : public DisplayTest {
  protected:
    // A 4-bit grey pad, below the byte font's depth of 8.
    sim::Profile profile() const override { return pad_profile(240, 64, 4); }
};

TEST_F(GreyPadTest, AByteFontOnAFourBitPadGoesOutInGreyLevels) {
    // 0 is opaque text colour, 255 leaves the pixel white, others blend.
    TestFont font(8);
    // The raster runs row by row over 3 columns: row 0 is 0, 128, 255 and row 1 is 64, 200, 0.
    font.add('g', 3, 2, {0, 128, 255, 64, 200, 0});
    device->font = font.get();

    ASSERT_EQ(morvane_device_draw_text(device, "g", 50, 30, MORVANE_ALIGN_LEFT, 0), 1)
        << morvane_get_last_error();
    const auto sent = chunks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bits_per_pixel, 4) << "the smaller of the pad's 4 and the font's 8";
    // Three glyph columns plus one blank column after them.
    EXPECT_EQ(sent[0].width, 4);
    EXPECT_EQ(sent[0].height, 2);

    // What the library itself rendered, in grey levels.
    const int32_t text[] = {'g', 0};
    OwnedBitmap rendered(4, 2);
    // The library renders the glyph in black onto a white 4 x 2 bitmap; this is the expected
    // picture, converted to grey levels below.
    enhanced_draw_string(rendered.get(), font.get(), text, 0, 0, 0x000000FF);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y) {
            const uint8_t level = display::grey_level(morvane_get_pixel(&*rendered, x, y));
            // The pad shows a 4-bit level L as grey L * 17.
            EXPECT_EQ(sim::screen_of(*pad).grey_at(50 + x, 30 + y), level * 17)
                << "pixel " << x << ", " << y;
        }
    }
    // Column 0 from the top: black (low nibble), then the 64 blend (high).
    EXPECT_EQ(sent[0].graphic[0] & 0x0F, 0);
    // The high nibble holds row 1 of column 0, the 64 blend, in the library's own level.
    EXPECT_EQ(sent[0].graphic[0] >> 4, display::grey_level(morvane_get_pixel(&*rendered, 0, 1)));
    // The blank column after the glyph is white.
    EXPECT_EQ(sent[0].graphic[3], 0xFF);
}

TEST_F(DisplayTest, DepthsWithoutAChunkFormatAreRefusedBeforeAnythingIsSent) {
    std::shared_ptr<sim::SimPad> colourless_pad;
    // A pad of colour depth 0 takes depth 0 whatever the font, and 0 has no chunk format.
    morvane_device *colourless = attach_pad(pad_profile(240, 64, 0), true, &colourless_pad);
    ASSERT_NE(colourless, nullptr);
    colourless->font = const_cast<morvane_enhanced_font *>(&morvane_default);

    EXPECT_EQ(morvane_device_draw_text(colourless, "Hello", 0, 0, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_EQ(morvane_get_last_error(), depth_error(0));
    // The depth check fails before any report, so the pad saw no traffic.
    EXPECT_TRUE(colourless_pad->log().empty());

    // A font of two bits per pixel on an 8-bit pad: depth 2.
    std::shared_ptr<sim::SimPad> byte_pad;
    morvane_device *eight_bit = attach_pad(pad_profile(240, 64, 8), true, &byte_pad);
    ASSERT_NE(eight_bit, nullptr);
    TestFont two_bit(2);
    // The smaller of the pad's 8 and the font's 2 is 2, which the chunk format lacks.
    two_bit.add('g', 1, 1, {0});
    eight_bit->font = two_bit.get();
    EXPECT_EQ(morvane_device_draw_text(eight_bit, "g", 0, 0, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_EQ(morvane_get_last_error(), depth_error(2));
    EXPECT_TRUE(byte_pad->log().empty());
    EXPECT_TRUE(log.contains("Error reported: " + depth_error(2)));
}

TEST_F(DisplayTest, AColourPadTakesTheFontsDepth) {
    std::shared_ptr<sim::SimPad> colour_pad;
    morvane_device *colour = attach_pad(pad_profile(240, 64, 24), true, &colour_pad);
    ASSERT_NE(colour, nullptr);
    TestFont font(8);
    font.add('g', 1, 1, {0});
    colour->font = font.get();
    ASSERT_EQ(morvane_device_draw_text(colour, "g", 0, 0, MORVANE_ALIGN_LEFT, 0), 1);
    ASSERT_EQ(sim::chunks_of(*colour_pad).size(), 1u);
    // On a 24-bit pad the font's depth, 8, is the smaller and is used.
    EXPECT_EQ(sim::chunks_of(*colour_pad)[0].bits_per_pixel, 8);

    colour->font = const_cast<morvane_enhanced_font *>(&morvane_default);
    ASSERT_EQ(morvane_device_draw_text(colour, "Hello", 0, 0, MORVANE_ALIGN_LEFT, 0), 1);
    // The default font goes out at 1 bit on the same pad; back() is the newest chunk.
    EXPECT_EQ(sim::chunks_of(*colour_pad).back().bits_per_pixel, 1);
}

class BytePadTest : public DisplayTest {
  protected:
    sim::Profile profile() const override { return pad_profile(240, 64, 8); }

    // A 20 x 10 glyph, every pixel text-coloured.
    void use_wide_font() {
        // 200 zero bytes make 20 x 10 pixels, all in the text colour.
        font_.add('W', 20, 10, std::vector<uint8_t>(200, 0));
        device->font = font_.get();
    }

    // The device's font points into this member, so it must live as long as the test.
    TestFont font_{8};
};

TEST_F(BytePadTest, AWideTextGoesOutInFullHeightTiles) {
    use_wide_font();
    // 10 glyphs: 210 x 10 at 8 bits is over one chunk; tiles of 16312 / 80.
    ASSERT_EQ(morvane_device_draw_text(device, "WWWWWWWWWW", 15, 40, MORVANE_ALIGN_LEFT, 0), 1);
    const auto sent = chunks();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].x, 15);
    // Each glyph takes 21 columns, 20 plus a blank one, so 210 columns x 10 rows x 8 bits = 16800
    // bits, over the 16312 a chunk holds. 16312 / (10 * 8) = 203 whole columns fit in the first
    // tile, leaving 7 for the second.
    EXPECT_EQ(sent[0].width, 203);
    EXPECT_EQ(sent[1].x, 15 + 203);
    EXPECT_EQ(sent[1].width, 7);
    EXPECT_EQ(sent[1].height, 10);
    // The interlock is free at its first read, so each of the two chunks costs one status read.
    EXPECT_EQ(pad->status_reads(), 2) << "one interlock wait per chunk";
}

TEST_F(BytePadTest, AChunkFailingMidwayLeavesTheTilesSentBeforeIt) {
    use_wide_font();
    // The second chunk's send fails after the first was shown.
    pad->fail_nth_set(103, 2);
    EXPECT_EQ(morvane_device_draw_text(device, "WWWWWWWWWW", 15, 40, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 103");
    // The failed second attempt is counted along with the first.
    EXPECT_EQ(pad->count(Direction::Set, 103), 2u);

    const sim::Screen screen = sim::screen_of(*pad);
    EXPECT_EQ(screen.grey_at(15, 40), 0) << "first tile shown";
    // (217, 49) is the last column and bottom row of the first tile: 15 + 202 and 40 + 9.
    EXPECT_EQ(screen.grey_at(15 + 202, 49), 0) << "first tile shown";
    // Column 218 would have been the second tile's first column.
    EXPECT_EQ(screen.grey_at(15 + 203, 40), 0xFF) << "second tile never arrived";
}

}  // namespace
}  // namespace morvane::display_test
