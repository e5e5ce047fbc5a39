// The simulated pad's own drawing: region frames, captions and ink, over
// what the host sent and never in the framebuffer the host reads back.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_legacy_regions.h"
#include "sim/sim_signer_view.h"

namespace morvane::sim {
namespace {

constexpr int kPointsPerPixel = 20;  // the default pad's digitizer

std::vector<uint8_t> pen(int x, int y, bool down) {
    const int px = x * kPointsPerPixel, py = y * kPointsPerPixel;
    return {2,
            static_cast<uint8_t>(down ? 1 : 0),
            static_cast<uint8_t>(px),
            static_cast<uint8_t>(px >> 8),
            static_cast<uint8_t>(py),
            static_cast<uint8_t>(py >> 8),
            1};
}

bool dark(const Screen &screen, int x, int y) {
    return screen.grey_at(x, y) < 128;
}

int dark_pixels(const Screen &screen, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) count += dark(screen, x, y) ? 1 : 0;
    return count;
}

TEST(SignerView, ShowsTheFramesAndCaptionsOfTheButtonsButNotTheContainer) {
    SimPad pad;
    const Screen view = signer_view(pad);
    ASSERT_EQ(view.width, 240);
    ASSERT_EQ(view.height, 64);
    // "OK" is framed from (10, 50) to (90, 63), "Cancel" from (150, 50) to (230, 63).
    for (auto [x, y] : {std::pair{10, 50}, {90, 63}, {50, 50}, {150, 50}, {230, 63}})
        EXPECT_TRUE(dark(view, x, y)) << x << "," << y;
    EXPECT_GT(dark_pixels(view, 40, 52, 60, 61), 4);     // the caption "OK"
    EXPECT_GT(dark_pixels(view, 170, 52, 210, 61), 10);  // the caption "Cancel"
    EXPECT_EQ(dark_pixels(view, 0, 0, 239, 47), 0);      // the signing area has no frame
    EXPECT_EQ(dark_pixels(view, 95, 50, 145, 63), 0);
    EXPECT_EQ(dark_pixels(screen_of(pad), 0, 0, 239, 63), 0);  // nothing in the framebuffer
}

TEST(SignerView, AHiddenRegionIsNotDrawn) {
    SimPad pad;
    std::vector<uint8_t> ok = legacy_region(pad, RegionLayer::Working, kOkRegion);
    ok[2] &= static_cast<uint8_t>(~4);  // not visible
    put_legacy_region(pad, RegionLayer::Working, ok);
    EXPECT_EQ(dark_pixels(signer_view(pad), 10, 50, 90, 63), 0);
}

TEST(SignerView, InkFollowsThePenWhileItIsDownInTheContainer) {
    SimPad pad;
    pad.push_input(pen(20, 10, true));
    pad.push_input(pen(60, 10, true));  // a stroke along row 10
    pad.push_input(pen(60, 10, false));
    pad.push_input(pen(100, 30, true));  // the pen lifted: no line from (60, 10)
    pad.push_input(pen(100, 40, true));  // a stroke down column 100

    const Screen view = signer_view(pad);
    for (int x = 22; x <= 58; x += 6) EXPECT_TRUE(dark(view, x, 10)) << x;
    for (int y = 32; y <= 38; y += 2) EXPECT_TRUE(dark(view, 100, y)) << y;
    EXPECT_FALSE(dark(view, 80, 20));  // on the line a lift must not draw
    EXPECT_EQ(dark_pixels(view, 0, 15, 95, 47), 0);
    EXPECT_EQ(dark_pixels(screen_of(pad), 0, 0, 239, 63), 0);

    clear_ink(pad);
    EXPECT_EQ(dark_pixels(signer_view(pad), 0, 0, 239, 47), 0);
}

TEST(SignerView, NoInkOutsideAContainerOrInAContainerThatTakesNone) {
    SimPad pad;
    pad.push_input(pen(100, 55, true));  // between the buttons, below the container
    pad.push_input(pen(140, 55, true));
    pad.push_input(pen(30, 52, true));  // on "OK"
    pad.push_input(pen(70, 58, true));
    EXPECT_EQ(dark_pixels(signer_view(pad), 95, 50, 145, 63), 0);
    EXPECT_EQ(dark_pixels(signer_view(pad), 30, 51, 36, 54),
              0);  // on the line, left of the caption

    std::vector<uint8_t> area = legacy_region(pad, RegionLayer::Working, kSigningRegion);
    area[24] = 0;  // ink off
    put_legacy_region(pad, RegionLayer::Working, area);
    pad.push_input(pen(20, 10, true));
    pad.push_input(pen(60, 10, true));
    EXPECT_EQ(dark_pixels(signer_view(pad), 0, 0, 239, 47), 0);
}

}  // namespace
}  // namespace morvane::sim
