// The display-content command (report 101) and the chunk report (103) as
// they reach the pad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "display/display_fixture.h"
#include "morvane/morvane-status.h"

namespace morvane::display_test {
namespace {

using sim::Direction;
using ::testing::ElementsAre;

// Tests that the display-content command and the chunk report reach the simulated pad in the
// expected byte layout, and that the display interlock is polled before either one is sent. Each
// test scripts the pad's interlock or injects a failed send, then makes one morvane_set_* call. It
// then checks three things: the bytes the pad recorded, how many status reads and sleeps the wait
// took, and what the pad's screen or content record shows afterwards.
TEST_F(DisplayTest, DisplayContentWaitsForTheDisplayThenSendsTheSelector) {
    // The interlock reads busy twice and then free, so the wait takes three status reads and
    // sleeps only after the two busy ones.
    pad->script_interlock(sim::kDisplay, 2);
    morvane_hid_feature_display_content content{};
    content.report_id = 0;  // ignored: the command's own id goes out
    content.content = 7;
    EXPECT_EQ(morvane_set_display_content(device, content), MORVANE_CODE_SUCCESS);

    EXPECT_EQ(pad->status_reads(), 3);
    EXPECT_EQ(sleeps(), 2);
    const auto sent = pad->last(Direction::Set, 101);
    ASSERT_TRUE(sent.has_value());
    // Report 101 is two bytes, the command's id followed by the content selector.
    EXPECT_THAT(sent->bytes, ElementsAre(101, 7));
    EXPECT_THAT(sim::display_contents_of(*pad), ElementsAre(7));
}

TEST_F(DisplayTest, DisplayContentFailsWithoutSendingWhenTheDisplayStaysBusy) {
    // With -1 the interlock never frees, so the wait gives up after 100 status reads and report
    // 101 is never sent.
    pad->script_interlock(sim::kDisplay, -1);
    // Aggregate order is report_id then content: id 101, selector 3.
    EXPECT_EQ(morvane_set_display_content(device, {101, 3}), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 101), 0u);
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_THAT(morvane_get_last_error(),
                ::testing::StartsWith("Problem waiting for firmware interlock"));
}

TEST_F(DisplayTest, DisplayContentReportsAFailedSend) {
    // The first Set of report 101 fails, and the pad's failure text is what morvane_get_last_error
    // returns.
    pad->fail_nth_set(101, 1);
    EXPECT_EQ(morvane_set_display_content(device, {101, 3}), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 101");
}

// An 800 x 800 pad at 24 bits, so coordinates above 255 and a full 24-bit chunk fit on the
// display.
class LargePadTest : public DisplayTest {
  protected:
    sim::Profile profile() const override { return pad_profile(800, 800, 24); }
};

TEST_F(LargePadTest, TheChunkRectangleIsBigEndian) {
    morvane_hid_feature_display_chunk chunk{};
    chunk.report_id = 0x55;  // not sent
    // x and y are above 255, so the high and low bytes of each big-endian field differ and a
    // swapped order would show.
    chunk.x = 0x0102;
    chunk.y = 0x0203;
    chunk.width = 2;
    chunk.height = 3;
    chunk.bits_per_pixel = 24;
    // 2 x 3 pixels at 24 bits is 18 graphic bytes.
    for (int i = 0; i < 18; ++i) chunk.graphic[i] = static_cast<uint8_t>(0x10 + i);
    chunk.graphic[2038] = 0xEE;  // the last graphic byte reaches the pad too
    ASSERT_EQ(morvane_set_display_chunk(device, chunk), MORVANE_CODE_SUCCESS);

    const auto sent = pad->last(Direction::Set, 103);
    ASSERT_TRUE(sent.has_value());
    // 10 header bytes (id, x, y, width, height, depth) plus 2039 graphic bytes; graphic[2038]
    // lands at byte 2048.
    ASSERT_EQ(sent->bytes.size(), 2049u);
    EXPECT_THAT(std::vector<uint8_t>(sent->bytes.begin(), sent->bytes.begin() + 10),
                ElementsAre(103, 0x01, 0x02, 0x02, 0x03, 0x00, 0x02, 0x00, 0x03, 24));
    EXPECT_EQ(sent->bytes[10], 0x10);
    // graphic[17] is 0x10 + 17 = 0x21, offset by the 10 header bytes.
    EXPECT_EQ(sent->bytes[27], 0x21);
    EXPECT_EQ(sent->bytes[2048], 0xEE);

    // Column 0 from the top, then column 1.
    const sim::Screen screen = sim::screen_of(*pad);
    // Bytes 0-2 are (x, y), 3-5 are (x, y+1) and 6-8 are (x, y+2), so 0x16..0x18 is at y + 2 =
    // 0x205; bytes 9-11 start column x+1.
    EXPECT_EQ(screen.rgb_at(0x102, 0x203), 0x101112u);
    EXPECT_EQ(screen.rgb_at(0x102, 0x205), 0x161718u);
    EXPECT_EQ(screen.rgb_at(0x103, 0x203), 0x191A1Bu);
}

TEST_F(DisplayTest, AChunkWaitsForTheDisplayInterlock) {
    pad->script_interlock(sim::kDisplay, -1);
    morvane_hid_feature_display_chunk chunk{};
    chunk.width = 1;
    chunk.height = 1;
    chunk.bits_per_pixel = 1;
    EXPECT_EQ(morvane_set_display_chunk(device, chunk), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 103), 0u);
    EXPECT_EQ(pad->status_reads(), 100);
    // Every one of the 100 busy reads is followed by a sleep, unlike the first test, where the
    // read that found the display free was not.
    EXPECT_EQ(sleeps(), 100);
}

TEST_F(DisplayTest, LegacyFirmwareSendsChunksWithoutPolling) {
    // The setting takes no device, so it is switched back off right after the send, before any
    // check, to keep later tests polling.
    morvane_set_legacy_firmware(0, 1);
    morvane_hid_feature_display_chunk chunk{};
    chunk.width = 1;
    chunk.height = 1;
    chunk.bits_per_pixel = 1;
    // At 1 bit per pixel the most significant bit is the first pixel, and a set bit is dark, so
    // the pad shows grey 0.
    chunk.graphic[0] = 0x80;
    EXPECT_EQ(morvane_set_display_chunk(device, chunk), MORVANE_CODE_SUCCESS);
    morvane_set_legacy_firmware(0, 0);
    EXPECT_EQ(pad->status_reads(), 0);
    EXPECT_EQ(sim::screen_of(*pad).grey_at(0, 0), 0);
}

}  // namespace
}  // namespace morvane::display_test
