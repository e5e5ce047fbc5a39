// Screens through the simulated pad: encode and decode of report 162, the
// 30 entries a report carries, reading in a row, edit, delete, limits, the
// active screen, and adding a region to a screen record.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>

#include "config/record_compare.h"
#include "content/content_test_support.h"
#include "morvane/morvane-content.h"
#include "sim/sim_content.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::ContentLayer;
using morvane::sim::Direction;
using Bytes = std::vector<uint8_t>;

// Adds nothing to ContentFixture; it only gives the screen tests their own suite name.
class Screens : public ContentFixture {};

morvane_hid_feature_screen zero_screen() {
    // memset also zeroes padding bytes, which value-initialization does not promise; several tests
    // compare whole records with memcmp.
    morvane_hid_feature_screen screen;
    std::memset(&screen, 0, sizeof screen);
    return screen;
}

// Screen 4 with every fixed member distinct and 30 regions.
morvane_hid_feature_screen full_screen() {
    morvane_hid_feature_screen s = zero_screen();
    s.report_id = 0;  // the library supplies the id
    s.screen_number = 4;
    s.reset_timeout_on_activity = 1;
    // Treats the 14 bytes from reserved_1 on as one array; full_screen_bytes expects these values
    // at report bytes 3 to 16.
    uint8_t *reserved = &s.reserved_1;
    for (uint8_t i = 0; i < 14; ++i) reserved[i] = static_cast<uint8_t>(0x60 + i);
    s.timeout = 9;
    s.timeout_screen_next = 2;
    // All 100 list entries are filled but only the first 30 go into a report, so encoding must
    // drop entries 31 to 100.
    s.region_count = 30;
    for (uint8_t i = 0; i < 100; ++i) {
        s.region_list[i] = static_cast<uint8_t>(i + 1);
        s.screen_next_list[i] = static_cast<uint8_t>(100 + i);
    }
    return s;
}

Bytes full_screen_bytes() {
    // The 80-byte layout: id, screen number, a flags byte, 14 reserved bytes at 3..16, timeout at
    // 17, its next screen at 18, region count at 19, 30 regions at 20..49 and 30 next screens at
    // 50..79 (20 + 30 = 50, 50 + 30 = 80).
    Bytes b(80, 0);
    b[0] = 162;
    b[1] = 4;
    // reset_timeout_on_activity = 1 is carried as bit 4 of the flags byte.
    b[2] = 0x10;
    for (uint8_t i = 0; i < 14; ++i) b[3 + i] = static_cast<uint8_t>(0x60 + i);
    b[17] = 9;
    b[18] = 2;
    b[19] = 30;
    for (uint8_t i = 0; i < 30; ++i) {
        b[20 + i] = static_cast<uint8_t>(i + 1);
        b[50 + i] = static_cast<uint8_t>(100 + i);
    }
    return b;
}

TEST_F(Screens, EncodesTheRecordAfterWaitingForTheScreenInterlock) {
    // With the interlock scripted this way, the expected log shows report 13 read twice before the
    // one Set of report 162.
    pad->script_interlock(morvane::sim::kScreen, 1);
    ASSERT_EQ(morvane_set_screen(device, full_screen()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->sequence(false),
              (std::vector<std::pair<Direction, uint8_t>>{
                  {Direction::Get, 13}, {Direction::Get, 13}, {Direction::Set, 162}}));
    EXPECT_EQ(last_set(162), full_screen_bytes());
    // The simulated pad stores the written bytes as screen 4 of its working layer.
    EXPECT_EQ(morvane::sim::screen_report(*pad, ContentLayer::Working, 4), full_screen_bytes());
}

TEST_F(Screens, DecodesTheReportFromTheIndexAndMovesOn) {
    morvane::sim::put_screen(*pad, ContentLayer::Working, full_screen_bytes());
    ASSERT_EQ(morvane_set_screen_idx(device, 4), MORVANE_CODE_SUCCESS);
    morvane_hid_feature_screen screen;
    // Pre-filling with 0xAB means any member the decoder leaves unwritten would not match the
    // expected record.
    std::memset(&screen, 0xAB, sizeof screen);
    morvane_get_screen_ref(device, &screen);
    morvane_hid_feature_screen expected = full_screen();
    // The decoded record carries the report id 162, although full_screen leaves it 0.
    expected.report_id = 162;
    // Entries past the 30 a report holds come back zero.
    std::memset(expected.region_list + 30, 0, 70);
    std::memset(expected.screen_next_list + 30, 0, 70);
    morvane::testing_support::expect_same_record(screen, expected);
    // Each read advances the index: reading 4 leaves it at 5, and this second read of 5 leaves it
    // at 6. The log has one Set of 160 for the index and one Get of 162 per read.
    EXPECT_EQ(morvane_get_screen(device).screen_number, 5);
    EXPECT_EQ(compact(), "s160 g162 g162");
    EXPECT_EQ(morvane_get_screen_idx(device), 6);
}

TEST_F(Screens, ReportStating35RegionsDecodes30Entries) {
    Bytes report = full_screen_bytes();
    // 0xEF sets every bit except bit 4, so the flag must decode as 0.
    report[2] = 0xEF;  // bit 4 alone counts
    report[19] = 35;
    morvane::sim::put_screen(*pad, ContentLayer::Working, report);
    ASSERT_EQ(morvane_set_screen_idx(device, 4), MORVANE_CODE_SUCCESS);
    const morvane_hid_feature_screen screen = morvane_get_screen(device);
    EXPECT_EQ(screen.reset_timeout_on_activity, 0);
    // The stated count is kept as 35, but only 30 entries are decoded: entry 29 is 30 and its next
    // screen is 100 + 29 = 129.
    EXPECT_EQ(screen.region_count, 35);
    EXPECT_EQ(screen.region_list[29], 30);
    EXPECT_EQ(screen.screen_next_list[29], 129);
    EXPECT_EQ(screen.region_list[30], 0);
    EXPECT_EQ(screen.screen_next_list[30], 0);
}

TEST_F(Screens, ScreenOfMoreThan30RegionsIsRefusedUnsent) {
    morvane_hid_feature_screen screen = full_screen();
    screen.region_count = 35;
    // The count is checked before any traffic, so the pad log stays empty.
    EXPECT_EQ(morvane_set_screen(device, screen), MORVANE_CODE_ERROR);
    EXPECT_EQ(last_error(), "Screen region count out of bounds, max: 30, specified: 35");
    EXPECT_TRUE(pad->log().empty());
}

TEST_F(Screens, ReadAndWriteFailures) {
    // An interlock scripted to -1 makes every call below fail without any screen report appearing
    // in the compact log.
    pad->script_interlock(morvane::sim::kScreen, -1);
    // A failed read returns a record whose report_id is 0.
    EXPECT_EQ(morvane_get_screen(device).report_id, 0);
    EXPECT_EQ(morvane_set_screen(device, full_screen()), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_delete_screen(device, 2), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_set_edit_screen(device, morvane_hid_feature_edit_screen{}),
              MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_set_active_screen(device, 2), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), "");
    pad->clear_faults();
    pad->script_interlock(morvane::sim::kScreen, 0);
    // Only the first Get of 162 fails; the record returned is then all-zero byte for byte, padding
    // included.
    pad->fail_nth_get(162, 1);
    const morvane_hid_feature_screen screen = morvane_get_screen(device);
    const morvane_hid_feature_screen zero = zero_screen();
    EXPECT_EQ(std::memcmp(&screen, &zero, sizeof zero), 0);
}

TEST_F(Screens, ActiveScreenWaitingInVainReadsNothing) {
    // The wait gives up after 100 polls of report 13 with a sleep after each one, then returns -1
    // without reading report 171.
    pad->script_interlock(morvane::sim::kScreen, -1);
    EXPECT_EQ(morvane_get_active_screen(device), -1);
    EXPECT_EQ(pad->count(Direction::Get, 171), 0u);
    EXPECT_EQ(pad->count(Direction::Get, 13), 100u);
    EXPECT_EQ(sleeps(), 100);
}

TEST_F(Screens, ActiveScreenReadsAndSets) {
    // The simulated pad starts with screen 1 active; setting it sends report 171 holding just the
    // screen number.
    EXPECT_EQ(morvane_get_active_screen(device), 1);
    ASSERT_EQ(morvane_set_active_screen(device, 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(last_set(171), (Bytes{171, 3}));
    EXPECT_EQ(morvane_get_active_screen(device), 3);
    pad->fail_nth_get(171, 1);
    // A failed Get of 171 gives -1, not the previously set 3.
    EXPECT_EQ(morvane_get_active_screen(device), -1);
}

TEST_F(Screens, EditEncodesItsFlagsAndValues) {
    morvane_hid_feature_edit_screen edit{};
    edit.reserved_1 = 1;
    edit.reserved_6 = 6;
    edit.region_add = 1;
    edit.timeout_set = 7;  // any non-zero value is the flag
    edit.screen_index = 2;
    edit.region_index = 3;
    edit.region_screen_next = 1;
    edit.timeout = 20;
    edit.timeout_screen_next = 1;
    ASSERT_EQ(morvane_set_edit_screen(device, edit), MORVANE_CODE_SUCCESS);
    // Byte 6 carries reserved_6 and bytes 2 to 5 are zero. The flags byte 0x05 has exactly two
    // bits set, one for region_add and one for timeout_set, so the 7 contributes a single bit. The
    // indices and values follow at bytes 8 to 12.
    EXPECT_EQ(last_set(164), (Bytes{164, 1, 0, 0, 0, 0, 6, 0x05, 2, 3, 1, 20, 1}));
    const Bytes screen = morvane::sim::screen_report(*pad, ContentLayer::Working, 2);
    EXPECT_EQ(screen[17], 20);
    EXPECT_EQ(screen[19], 3);  // region 3 was there already: only its next screen changed
}

TEST_F(Screens, DeleteSendsTheScreenNumber) {
    ASSERT_EQ(morvane_delete_screen(device, 2), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(last_set(163), (Bytes{163, 2}));
    // The pad empties the deleted screen, so its region count reads 0.
    EXPECT_EQ(morvane::sim::screen_report(*pad, ContentLayer::Working, 2)[19], 0);
}

TEST_F(Screens, LimitsDecodeEveryByte) {
    Bytes report(25);
    // Bytes 0..24 in order, with byte 0 then replaced by the id, so member i after report_id
    // should read i + 1.
    std::iota(report.begin(), report.end(), uint8_t{0});
    report[0] = 170;
    pad->install(170, morvane::sim::ReportHandler{
                          [report](morvane::sim::SimPad &, std::span<uint8_t> bytes) {
                              std::copy(report.begin(), report.end(), bytes.begin());
                              return true;
                          },
                          nullptr});
    const morvane_hid_feature_screen_region_info info = morvane_get_screen_region_info(device);
    EXPECT_EQ(info.report_id, 170);
    const uint8_t *members = &info.screen_count;
    // Reads the 24 bytes from screen_count on as one array; each value in place shows every byte
    // lands in its own member, in order.
    for (uint8_t i = 0; i < 24; ++i) EXPECT_EQ(members[i], i + 1) << "member " << int(i);
    EXPECT_EQ(compact(), "g170");
    pad->fail_nth_get(170, 1);
    morvane_hid_feature_screen_region_info failed;
    // After a failed read the _ref form leaves report_id at 0.
    morvane_get_screen_region_info_ref(device, &failed);
    EXPECT_EQ(failed.report_id, 0);
}

TEST(AddRegionToScreen, RegionAlreadyThereChangesOnlyItsNextScreen) {
    morvane_hid_feature_screen screen = zero_screen();
    screen.region_count = 2;
    screen.region_list[0] = 1, screen.region_list[1] = 3;
    screen.screen_next_list[0] = 1, screen.screen_next_list[1] = 1;
    morvane_hid_feature_screen expected = screen;
    expected.screen_next_list[1] = 2;
    // Region 3 is found at index 1; only its next screen changes, the count stays 2, and the call
    // returns 1.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 3, 2), 1);
    EXPECT_EQ(std::memcmp(&screen, &expected, sizeof screen), 0);
}

TEST(AddRegionToScreen, NewRegionIsAppended) {
    morvane_hid_feature_screen screen = zero_screen();
    screen.region_count = 1;
    screen.region_list[0] = 1;
    screen.region_list[1] = 4;  // beyond the count: not a member
    // The new region goes at index region_count, whatever stale value sat there, and the count
    // rises to 2.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 4, 2), 1);
    EXPECT_EQ(screen.region_count, 2);
    EXPECT_EQ(screen.region_list[1], 4);
    EXPECT_EQ(screen.screen_next_list[1], 2);
}

TEST(AddRegionToScreen, A31stRegionIsRefused) {
    morvane_hid_feature_screen screen = full_screen();
    const morvane_hid_feature_screen before = screen;
    // The record is full at 30 entries, so 77 is refused with 0 and the record is left untouched.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 77, 2), 0);
    EXPECT_EQ(std::memcmp(&screen, &before, sizeof screen), 0);
    EXPECT_EQ(std::string(morvane_get_last_error()),
              "Screen already holds 30 regions, unable to add region 77.");
    // One already there still gets its next screen.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 30, 5), 1);
    // Region 30 sits at index 29, so only its next screen is updated.
    EXPECT_EQ(screen.screen_next_list[29], 5);
}

TEST(AddRegionToScreen, SearchStopsAtTheEntriesTheRecordHolds) {
    morvane_hid_feature_screen screen = zero_screen();
    // A count beyond the 100 list entries must not let the search read past region_list.
    screen.region_count = 255;
    std::memset(screen.region_list, 1, sizeof screen.region_list);
    std::memset(screen.screen_next_list, 9, sizeof screen.screen_next_list);
    const morvane_hid_feature_screen before = screen;
    // 9 sits only in the next-screen list, right after the region list.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 9, 2), 0);
    EXPECT_EQ(std::memcmp(&screen, &before, sizeof screen), 0);
    screen.region_count = 100;
    // At count 100 the 100 searched entries still hold no 9, and the record has no room to append
    // it, so the call again returns 0.
    EXPECT_EQ(morvane_add_region_to_screen(&screen, 9, 2), 0);
}

TEST(AddRegionToScreen, NullRecordIsRefused) {
    // A null record is refused with 0.
    EXPECT_EQ(morvane_add_region_to_screen(nullptr, 3, 2), 0);
}

}  // namespace
