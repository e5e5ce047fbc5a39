// The simulated pad's framebuffer: chunks it refuses as protocol
// violations, and pictures of what it shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "display/display_fixture.h"
#include "support/temp_folder.h"

namespace morvane::display_test {
namespace {

using ::testing::HasSubstr;

// Tests the simulated pad's framebuffer. Chunks it must refuse are reported as violations, return
// an error to the library, and are recorded while the screen stays white. A chunk on the last
// pixel is accepted, the screen starts white at the pad's size, and it can be saved as a PNG.
// chunk_of builds only a chunk's header; the graphic bytes are value-initialised to zero.
morvane_hid_feature_display_chunk chunk_of(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                           uint8_t depth) {
    morvane_hid_feature_display_chunk chunk{};
    chunk.x = x;
    chunk.y = y;
    chunk.width = width;
    chunk.height = height;
    chunk.bits_per_pixel = depth;
    return chunk;
}

// violation is a substring expected in the pad's violation text, and name becomes the test's name.
struct BadChunk {
    const char *name;
    morvane_hid_feature_display_chunk chunk;
    const char *violation;
};

void PrintTo(const BadChunk &bad, std::ostream *os) {
    *os << bad.name;
}

class RefusedChunk : public DisplayTest, public ::testing::WithParamInterface<BadChunk> {};

TEST_P(RefusedChunk, IsAViolationAndLeavesTheScreen) {
    allow_violations();
    const BadChunk &bad = GetParam();
    EXPECT_EQ(morvane_set_display_chunk(device, bad.chunk), MORVANE_CODE_ERROR);
    // Exactly one violation per refused chunk.
    ASSERT_EQ(pad->violations().size(), 1u);
    EXPECT_THAT(pad->violations()[0], HasSubstr(bad.violation));
    EXPECT_EQ(sim::chunks_of(*pad).size(), 1u) << "refused chunks are recorded too";
    const sim::Screen screen = sim::screen_of(*pad);
    // Every pixel is still grey 0xFF, so a refused chunk draws nothing.
    for (uint8_t grey : screen.grey) ASSERT_EQ(grey, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Violations, RefusedChunk,
    ::testing::Values(BadChunk{"PastTheRightEdge", chunk_of(230, 0, 11, 1, 1), "outside"},
                      BadChunk{"PastTheBottom", chunk_of(0, 60, 1, 5, 1), "outside"},
                      BadChunk{"OverTheBitBudget", chunk_of(0, 0, 200, 64, 4), "bit budget"},
                      BadChunk{"AnUnknownDepth", chunk_of(0, 0, 2, 2, 2), "2 bits per pixel"},
                      BadChunk{"AnEmptyRectangle", chunk_of(0, 0, 0, 5, 1), "empty"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DisplayTest, AChunkOnTheLastPixelIsAccepted) {
    // (239, 63) is the bottom-right pixel of the 240 x 64 display, the edge case for the bounds
    // check.
    morvane_hid_feature_display_chunk chunk = chunk_of(239, 63, 1, 1, 1);
    // The top bit is the first 1-bit pixel, set for dark.
    chunk.graphic[0] = 0x80;
    EXPECT_EQ(morvane_set_display_chunk(device, chunk), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sim::screen_of(*pad).grey_at(239, 63), 0);
}

TEST_F(DisplayTest, TheScreenHasThePadsSizeAndStartsWhite) {
    const sim::Screen screen = sim::screen_of(*pad);
    EXPECT_EQ(screen.width, 240);
    EXPECT_EQ(screen.height, 64);
    ASSERT_EQ(screen.grey.size(), 240u * 64u);
    ASSERT_EQ(screen.rgb.size(), 240u * 64u * 3u);
    EXPECT_EQ(screen.grey_at(0, 0), 0xFF);
    // Each row of the region is one character per pixel, '.' for white, ended by a newline.
    EXPECT_EQ(sim::screen_ascii(*pad, 0, 0, 3, 2), "...\n...\n");
}

TEST_F(DisplayTest, WhatThePadShowsCanBeSavedAsAPicture) {
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0), 1);
    // The process id keeps concurrent test runs from writing the same file.
    const std::filesystem::path path = morvane::testing::temp_folder() + "/morvane-sim-screen-" +
                                       std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(sim::save_screen_png(*pad, path.string(), 2));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    // A PNG file's signature has "PNG" in bytes 1 to 3.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    file.close();
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace morvane::display_test
