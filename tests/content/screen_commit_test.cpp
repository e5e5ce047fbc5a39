// Committing screen and region changes (report 172): the wait before and
// the wait after the send, and what each value does on the pad.
#include <gtest/gtest.h>

#include <string>

#include "content/content_test_support.h"
#include "morvane/morvane-content.h"
#include "sim/sim_content.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::ContentLayer;
using morvane::sim::Direction;
using Seq = std::vector<std::pair<Direction, uint8_t>>;

// Drives the commit report 172 on the fixture's pad.
class ScreenCommit : public ContentFixture {};

// The region interlock busy for two polls gives three polls before the send and one after it, with
// the save value 1 as the only payload byte. The log shows the first wait limited to 2101, where
// it took 2, and the second limited to 2100.
TEST_F(ScreenCommit, WaitsBeforeAndAfterTheSend) {
    pad->script_interlock(morvane::sim::kRegion, 2);
    ASSERT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_SAVE_CHANGES),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->sequence(false), (Seq{{Direction::Get, 13},
                                         {Direction::Get, 13},
                                         {Direction::Get, 13},
                                         {Direction::Set, 172},
                                         {Direction::Get, 13}}));
    EXPECT_EQ(last_set(172), (std::vector<uint8_t>{172, 1}));
    EXPECT_TRUE(log.contains("sleep: 2101, requested interlock: 12, returned status: 0, took: 2"));
    EXPECT_TRUE(log.contains("sleep: 2100, requested interlock: 12, returned status: 0, took: 0"));
}

// The set handler accepts the commit, then holds the screen interlock for good. The send happens
// once, and the second wait polls and sleeps 2100 times before failing with status 8.
TEST_F(ScreenCommit, TimeOutInTheSecondWaitFailsAfterTheSend) {
    // The pad takes the commit, then keeps its screen interlock.
    pad->install(172, morvane::sim::ReportHandler{
                          nullptr, [](morvane::sim::SimPad &p, std::span<const uint8_t>) {
                              p.script_interlock(morvane::sim::kScreen, -1);
                              return true;
                          }});
    EXPECT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_SAVE_CHANGES),
              MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 172), 1u);
    EXPECT_EQ(polls_after_last(Direction::Set, 172), 2100u);
    EXPECT_EQ(sleeps(), 2100);
    EXPECT_EQ(last_error(),
              "Problem waiting for firmware interlock: device didn't respond in time, sleep: "
              "2100, requested interlock: 12, Returned status: 8");
}

// With the region interlock held, the first wait polls its full 2101 times and report 172 is never
// sent.
TEST_F(ScreenCommit, TimeOutInTheFirstWaitSendsNothing) {
    pad->script_interlock(morvane::sim::kRegion, -1);
    EXPECT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_DISCARD_CHANGES),
              MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 172), 0u);
    EXPECT_EQ(pad->count(Direction::Get, 13), 2101u);
}

// A failed send returns the pad's message with no poll after it.
TEST_F(ScreenCommit, FailedSendDoesNotWaitAgain) {
    pad->fail_nth_set(172, 1);
    EXPECT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_SAVE_CHANGES),
              MORVANE_CODE_ERROR);
    EXPECT_EQ(polls_after_last(Direction::Set, 172), 0u);
    EXPECT_EQ(last_error(), "Injected failure of report 172");
}

// Byte 17 of screen 1's report is its timeout, 3 by default. Discard puts the working layer back
// to 3, save stores 42 in the saved layer, and factory defaults (value 90) returns both layers to
// 3.
TEST_F(ScreenCommit, SaveDiscardAndFactoryDefaultsOnThePad) {
    auto timeout_of_screen_1 = [&](ContentLayer layer) {
        return morvane::sim::screen_report(*pad, layer, 1)[17];
    };
    ASSERT_EQ(morvane_set_screen_idx(device, 1), MORVANE_CODE_SUCCESS);
    morvane_hid_feature_screen splash = morvane_get_screen(device);
    splash.timeout = 42;
    ASSERT_EQ(morvane_set_screen(device, splash), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_DISCARD_CHANGES),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(timeout_of_screen_1(ContentLayer::Working), 3);

    ASSERT_EQ(morvane_set_screen(device, splash), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_SAVE_CHANGES),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(timeout_of_screen_1(ContentLayer::Saved), 42);

    ASSERT_EQ(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_FACTORY_DEFAULTS),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(last_set(172), (std::vector<uint8_t>{172, 90}));
    EXPECT_EQ(timeout_of_screen_1(ContentLayer::Working), 3);
    EXPECT_EQ(timeout_of_screen_1(ContentLayer::Saved), 3);
}

}  // namespace
