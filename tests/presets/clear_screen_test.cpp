// Clearing the display: through the active screen, or with a full-screen
// container in the last legacy slot that is shown and hidden again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_test_support.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-presets.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::Direction;
using Bytes = std::vector<uint8_t>;

class ClearScreen : public ContentFixture {
  protected:
    // Every report 112 the pad received, with its bytes, in order.
    std::vector<Bytes> region_sets() const {
        std::vector<Bytes> all;
        for (const auto &entry : pad->log())
            if (entry.direction == Direction::Set && entry.id == 112)
                all.push_back(entry.bytes);
        return all;
    }
};

// With screen 2 made active first, clearing only reads report 171 and sets it to screen 2 again,
// and the region table pointer stays the same.
TEST_F(ClearScreen, ActiveScreenMadeActiveAgainLeavesTheLegacyTableAlone) {
    load_table();
    const morvane_device_region_info *table = morvane::regions::current_table(device);
    ASSERT_EQ(morvane_set_active_screen(device, 2), MORVANE_CODE_SUCCESS);
    pad->clear_log();
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "g171 s171");
    EXPECT_EQ(last_set(171), (Bytes{171, 2}));
    EXPECT_EQ(morvane::regions::current_table(device), table);
}

// The container as the pad receives it: slot 3, rectangle of the whole
// display, decode and in use, shown and then hidden.
void expect_full_screen_container(const Bytes &report, bool visible) {
    ASSERT_EQ(report.size(), 50u);
    EXPECT_EQ(report[1], 3);
    EXPECT_EQ(report[2], 0);                      // container
    // The two values differ only in bit 0x04.
    EXPECT_EQ(report[3], visible ? 0x0E : 0x0A);  // decode, (visible,) in use
    // Each coordinate takes two bytes, low byte first, so x2 is 239 and y2 is 63.
    EXPECT_EQ(Bytes(report.begin() + 9, report.begin() + 17),
              (Bytes{0, 0, 239, 0, 0, 0, 63, 0}));  // x1 x2 y1 y2
}

// The failed first read of report 171 sends clearing down the container path, so slot 3 is sent
// once shown and once hidden.
TEST_F(ClearScreen, WithoutAnActiveScreenShowsAndHidesAFullScreenContainer) {
    load_table();
    const morvane_device_region_info *before = morvane::regions::current_table(device);
    // Copied by value before the call, so the background check does not depend on the old table;
    // index 2 holds slot 3.
    const morvane_device_region_info old_cancel = before[2];
    pad->clear_log();
    pad->fail_nth_get(171, 1);
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "g171 s112 s112");
    const std::vector<Bytes> sent = region_sets();
    ASSERT_EQ(sent.size(), 2u);
    expect_full_screen_container(sent[0], true);
    expect_full_screen_container(sent[1], false);
    // Colours and the rest of the slot stay as they were.
    const Bytes cancel = morvane::sim::default_legacy_region(3, 20);
    // The eight bytes after the rectangle equal bytes 16 to 23 of the slot's default.
    EXPECT_EQ(Bytes(sent[0].begin() + 17, sent[0].begin() + 25),
              Bytes(cancel.begin() + 16, cancel.begin() + 24));

    // The table now in use shows slot 3 as a hidden container reaching x 239, with its old
    // background colour kept.
    const morvane_device_region_info *after = morvane::regions::current_table(device);
    EXPECT_EQ(after[2].common.region_type, MORVANE_REGION_TYPE_CONTAINER);
    EXPECT_EQ(after[2].common.visible, 0);
    EXPECT_EQ(after[2].common.x2, 239);
    EXPECT_EQ(after[2].common.color_background.red, old_cancel.common.color_background.red);
    // The table the input thread may still hold was never written.
    EXPECT_EQ(before[2].common.region_type, MORVANE_REGION_TYPE_BUTTON);
}

// A failed set of report 171 after a good read also falls back to the two region sends.
TEST_F(ClearScreen, FailedActivationFallsBackToTheLegacyRegion) {
    load_table();
    pad->clear_log();
    pad->fail_nth_set(171, 1);
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "g171 s171 s112 s112");
}

TEST_F(ClearScreen, LegacyPadClearsWithTheLegacyRegion) {
    std::shared_ptr<morvane::sim::SimPad> legacy_pad;
    morvane_device *legacy = attach_pad(morvane::sim::Profile::legacy(), true, &legacy_pad);
    ASSERT_NE(legacy, nullptr);
    // This pad does not declare report 171, so reading it counts as a violation; the check below
    // requires that to be the only one.
    allow_violations();
    ASSERT_TRUE(morvane::regions::refresh_device_table(legacy));
    legacy_pad->clear_log();
    EXPECT_EQ(morvane_clear_screen(legacy), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact_log(legacy_pad->log()), "g171 s112 s112");
    EXPECT_EQ(legacy_pad->violations(), (std::vector<std::string>{"get of undeclared report 171"}));
    // Releases the tables of this second device.
    morvane::regions::release_device_tables(legacy);
}

// When both sends fail, the error text is that of the first failure and no new region table is put
// in place.
TEST_F(ClearScreen, FailedSendsAreReportedWithTheFirstText) {
    load_table();
    const morvane_device_region_info *before = morvane::regions::current_table(device);
    pad->clear_log();
    pad->fail_nth_get(171, 1);
    pad->fail_nth_set(112, 1);
    pad->fail_nth_set(112, 2);
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), "g171 s112 s112");
    EXPECT_EQ(last_error(), "Injected failure of report 112");
    EXPECT_EQ(morvane::regions::current_table(device), before);
}

// With only the first send failing, the second still goes out and the table in use then shows the
// slot hidden.
TEST_F(ClearScreen, SecondSendStillGoesOutAfterAFailedFirst) {
    load_table();
    pad->fail_nth_get(171, 1);
    pad->fail_nth_set(112, 1);
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 112), 2u);
    EXPECT_EQ(morvane::regions::current_table(device)[2].common.visible, 0);
}

// One way to make clearing refuse: prepare changes the device, and text is the error it must then
// report.
struct Refusal {
    const char *name;
    void (*prepare)(morvane_device *device);
    const char *text;
};

// no_table leaves the device without a table, just as the fixture opens it; the other two build a
// table first and then zero one field of display_info.
const Refusal kRefusals[] = {
    {"no_table", [](morvane_device *) {}, "Device regions is null, unable to clear screen."},
    {"display_info_unset",
     [](morvane_device *d) {
         morvane::regions::refresh_device_table(d);
         d->display_info.report_id = 0;
     },
     "Device display info is unset, unable to clear screen."},
    {"no_regions",
     [](morvane_device *d) {
         morvane::regions::refresh_device_table(d);
         d->display_info.region_count = 0;
     },
     "Device has no regions, unable to clear screen."},
};

// One refusal is that of a record without a legacy region table.
class ClearScreenRefusal : public ContentFixture, public ::testing::WithParamInterface<Refusal> {
  protected:
    // Makes the fixture open the device without a region table, so no_table needs no preparation.
    bool open_without_region_table() const override { return true; }
};

// Even after a failed read of report 171, the refusal comes before any region is sent, and its
// text is both returned as the last error and logged.
TEST_P(ClearScreenRefusal, FailsWithItsTextAndSendsNoRegion) {
    GetParam().prepare(device);
    pad->clear_log();
    pad->fail_nth_get(171, 1);
    EXPECT_EQ(morvane_clear_screen(device), MORVANE_CODE_ERROR);
    EXPECT_EQ(last_error(), GetParam().text);
    EXPECT_TRUE(log.contains(std::string("Error reported: ") + GetParam().text));
    EXPECT_EQ(compact(), "g171");
}

// Each test instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(ClearScreen, ClearScreenRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
