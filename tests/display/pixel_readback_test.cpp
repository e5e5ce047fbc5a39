// Reading display pixels back: the position report, the pixels report,
// short replies, and positions the position report cannot carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_fixture.h"

namespace morvane::display_test {
namespace {

using sim::Direction;
using ::testing::ElementsAre;

// A record whose pixels hold garbage, so every entry the read-back must
// write is seen written.
morvane_hid_feature_pixel_values garbage_record(uint16_t x, uint16_t y) {
    morvane_hid_feature_pixel_values values;
    // Every byte, pixel entries included, starts as 0xAB; only the position is then set.
    std::memset(&values, 0xAB, sizeof values);
    values.start_x = x;
    values.start_y = y;
    return values;
}

TEST_F(DisplayTest, ReadsTheScreenFromThePosition) {
    // Two neighbouring pixels in row 10 show how far apart consecutive columns land in the reply.
    sim::paint_screen_pixel(*pad, 20, 10, 0x11, 0x22, 0x33);
    sim::paint_screen_pixel(*pad, 21, 10, 0x44, 0x55, 0x66);

    morvane_hid_feature_pixel_values values = garbage_record(20, 10);
    ASSERT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();

    // The read-back is exactly one Set of report 104 carrying the position, then one Get of report
    // 105, with no interlock wait.
    EXPECT_THAT(pad->sequence(), ElementsAre(std::make_pair(Direction::Set, 104),
                                             std::make_pair(Direction::Get, 105)));
    // The position goes out little-endian: id 104, x low, x high, y low, y high.
    EXPECT_THAT(pad->last(Direction::Set, 104)->bytes, ElementsAre(104, 20, 0, 10, 0));
    EXPECT_EQ(pad->status_reads(), 0) << "no interlock wait";

    EXPECT_EQ(values.report_id, 105);
    EXPECT_EQ(values.start_x, 20);
    EXPECT_EQ(values.start_y, 10);
    // 256 pixels remain on the 240 x 64 display from (20, 10), so the reply fills the record.
    EXPECT_EQ(values.number_of_pixels, 256);
    const argb &first = values.color_data.color[0];
    // Alpha comes back as 0xFF, not the 0xAB garbage.
    EXPECT_EQ(first.a, 0xFF);
    EXPECT_EQ(first.r, 0x11);
    EXPECT_EQ(first.g, 0x22);
    EXPECT_EQ(first.b, 0x33);
    // The pad answers down the column: pixel 1 is (20, 11), white.
    EXPECT_EQ(values.color_data.color[1].r, 0xFF);
    // Column 21 starts after the 54 remaining rows of column 20.
    const argb &next_column = values.color_data.color[54 + 10];
    EXPECT_EQ(next_column.r, 0x44);
    EXPECT_EQ(next_column.g, 0x55);
    EXPECT_EQ(next_column.b, 0x66);
}

TEST_F(DisplayTest, AShortReplyLeavesTheRestOfTheRecordZero) {
    sim::paint_screen_pixel(*pad, 239, 63, 0x01, 0x02, 0x03);
    // Three pixels remain from (239, 61) to the end of the display.
    morvane_hid_feature_pixel_values values = garbage_record(239, 61);
    ASSERT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(values.number_of_pixels, 3);
    EXPECT_EQ(values.color_data.color[2].r, 0x01);
    EXPECT_EQ(values.color_data.color[2].b, 0x03);
    // composit reads each entry as one 32-bit word; zero means the entries past the reply were
    // cleared, not left as 0xAB.
    for (int i = 3; i < 256; ++i) ASSERT_EQ(values.color_data.composit[i], 0u) << "entry " << i;
}

TEST_F(DisplayTest, APadAnsweringMoreThan256PixelsFillsOnly256) {
    // This handler replaces the pad's answer to report 105. Bytes 5 and 6 are the little-endian
    // pixel count, 0x012C = 300, and pixel data starts at byte 7.
    pad->install(105, sim::ReportHandler{[](sim::SimPad &, std::span<uint8_t> bytes) {
                                             bytes[5] = 0x2C;  // 300 pixels
                                             bytes[6] = 0x01;
                                             for (size_t i = 7; i < bytes.size(); ++i)
                                                 bytes[i] = 0x5A;
                                             return true;
                                         },
                                         nullptr});
    morvane_hid_feature_pixel_values values = garbage_record(0, 0);
    ASSERT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_SUCCESS);
    // The count is kept as the pad gave it, even though the record holds only 256 entries.
    EXPECT_EQ(values.number_of_pixels, 300);
    // Entry 255, the last one the record holds, is filled from the reply.
    EXPECT_EQ(values.color_data.composit[255], 0x5A5A5A5Au);
}

TEST_F(DisplayTest, PositionsOf256OrMoreAreRefusedBeforeAnythingIsSent) {
    struct Case {
        uint16_t x;
        uint16_t y;
        const char *error;
    };
    // Each case puts one coordinate at or above 256, a value the position report is refused for.
    const Case cases[] = {
        {300, 0,
         "Requested pixel position (300, 0) is beyond the read-back range, both coordinates "
         "must be below 256."},
        {256, 5,
         "Requested pixel position (256, 5) is beyond the read-back range, both coordinates "
         "must be below 256."},
        {0, 256,
         "Requested pixel position (0, 256) is beyond the read-back range, both coordinates "
         "must be below 256."},
    };
    for (const Case &c : cases) {
        morvane_hid_feature_pixel_values values = garbage_record(c.x, c.y);
        // A byte copy taken before the call shows the refused call writes nothing into the record.
        const morvane_hid_feature_pixel_values before = values;
        EXPECT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_ERROR);
        EXPECT_STREQ(morvane_get_last_error(), c.error);
        EXPECT_EQ(std::memcmp(&values, &before, sizeof values), 0) << "record untouched";
        EXPECT_TRUE(log.contains(std::string("Error reported: ") + c.error));
    }
    // No case reached the pad: nothing was sent or read for any refused position.
    EXPECT_TRUE(pad->log().empty());

    morvane_hid_feature_pixel_values values = garbage_record(255, 255);
    // (255, 255) passes the range check although it is off this 240 x 64 display, so the pad
    // answers with no pixels.
    EXPECT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_SUCCESS) << "255 still fits";
    EXPECT_EQ(values.number_of_pixels, 0) << "off this pad's display";
}

TEST_F(DisplayTest, AFailedPositionWriteFailsWithoutReading) {
    // The first Set of report 104 fails, and no read of 105 follows it.
    pad->fail_nth_set(104, 1);
    morvane_hid_feature_pixel_values values = garbage_record(1, 1);
    EXPECT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Get, 105), 0u);
    // The failed write is logged as a warning worded as a failure to get the report.
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
                ElementsAre("Unable to get report: Injected failure of report 104"));
}

TEST_F(DisplayTest, AFailedPixelReadFails) {
    // Here the position write succeeds and the first Get of report 105 fails.
    pad->fail_nth_get(105, 1);
    morvane_hid_feature_pixel_values values = garbage_record(1, 1);
    EXPECT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 105");
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
                ElementsAre("Unable to get report: Injected failure of report 105"));
}

TEST_F(DisplayTest, DrawnTextReadsBack) {
    // Text drawn at (10, 20), left aligned, so the read-back below starts at the H's top-left
    // pixel.
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0), 1);
    morvane_hid_feature_pixel_values values = garbage_record(10, 20);
    ASSERT_EQ(morvane_get_pixels(device, &values), MORVANE_CODE_SUCCESS);
    // Column 10 of the H: rows 20 to 24 dark, then white.
    for (int row = 0; row < 5; ++row) EXPECT_EQ(values.color_data.color[row].r, 0) << row;
    // Entry 5 is (10, 25), the first row below the five-row-high glyph.
    EXPECT_EQ(values.color_data.color[5].r, 0xFF);
}

}  // namespace
}  // namespace morvane::display_test
