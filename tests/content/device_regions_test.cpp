// Device regions through the simulated pad: the index register, reading in
// a row, writing with the re-read of the legacy table, deleting, and the
// list of all regions with its failure paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content/content_test_support.h"
#include "display/device_regions.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-status.h"
#include "sim/sim_content.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::ContentLayer;
using morvane::sim::Direction;
using morvane::sim::RegionLayer;

// Writes on a record without a legacy region table are part of this suite.
class DeviceRegions : public ContentFixture {
  protected:
    // The record opens without a legacy region table. Tests that need one call load_table() first,
    // and WriteWithoutLegacyTableReadsNoTable relies on it being absent.
    bool open_without_region_table() const override { return true; }
};

// A button whose caption and coordinates differ from the pad's default regions, so a write shows
// up both in the pad's working layer and in the re-read legacy table.
morvane_hid_feature_region sign_button(uint8_t index, const char *caption) {
    morvane_hid_feature_region region;
    std::memset(&region, 0, sizeof region);
    region.common.region_index = index;
    region.common.region_type = MORVANE_REGION_TYPE_BUTTON;
    region.common.accepts_touch = 1;
    region.common.x1 = 100;
    region.common.x2 = 140;
    region.common.y1 = 48;
    region.common.y2 = 63;
    region.button.enabled = 1;
    std::strcpy(region.button.caption, caption);
    return region;
}

// Setting the index sends report 150 with the index as its only payload byte, and reading it gets
// report 150. A failed get returns -1, not a cached value.
TEST_F(DeviceRegions, IndexRegisterReadsBackWhatWasSet) {
    ASSERT_EQ(morvane_set_region_idx(device, 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_get_region_idx(device), 3);
    EXPECT_EQ(last_set(150), (std::vector<uint8_t>{150, 3}));
    pad->fail_nth_get(150, 1);
    EXPECT_EQ(morvane_get_region_idx(device), -1);
}

// Each read of report 152 returns the region at the index and moves on by one, so after setting 2
// the second read gets region 3 with no set in between. The default pad holds "OK" at 2 and
// "Cancel" at 3, and each reply is 54 bytes.
TEST_F(DeviceRegions, ReadsInARowFromTheIndex) {
    ASSERT_EQ(morvane_set_region_idx(device, 2), MORVANE_CODE_SUCCESS);
    const morvane_hid_feature_region ok = morvane_get_region(device);
    morvane_hid_feature_region cancel;
    morvane_get_region_ref(device, &cancel);
    EXPECT_EQ(compact(), "s150 g152 g152");
    EXPECT_EQ(pad->last(Direction::Get, 152)->length, 54u);
    EXPECT_EQ(ok.common.report_id, 152);
    EXPECT_EQ(ok.common.region_index, 2);
    EXPECT_EQ(ok.common.region_type, MORVANE_REGION_TYPE_BUTTON);
    EXPECT_STREQ(ok.button.caption, "OK");
    EXPECT_EQ(cancel.common.region_index, 3);
    EXPECT_STREQ(cancel.button.caption, "Cancel");
    // One region-interlock poll before each read.
    EXPECT_EQ(pad->count(Direction::Get, 13), 2);
}

// With the region interlock never released, the read gives up after 100 polls of report 13 and
// never asks for report 152. Filling the record with 0xAB first proves that every byte is
// overwritten with zero.
TEST_F(DeviceRegions, ReadWaitingInVainReadsNothingAndLeavesTheRecordZero) {
    pad->script_interlock(morvane::sim::kRegion, -1);
    morvane_hid_feature_region region;
    std::memset(&region, 0xAB, sizeof region);
    morvane_get_region_ref(device, &region);
    EXPECT_EQ(pad->count(Direction::Get, 152), 0u);
    EXPECT_EQ(pad->count(Direction::Get, 13), 100);
    morvane_hid_feature_region zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&region, &zero, sizeof zero), 0);
    EXPECT_NE(last_error().find("Problem waiting for firmware interlock"), std::string::npos);
}

// A write sends the 54-byte report 152: byte 1 is the region index and the caption starts at byte
// 33. It then re-reads the legacy table through report 110, which swaps in a new table pointer.
// after[1] is region 2, since indexes start at 1.
TEST_F(DeviceRegions, WriteReachesThePadAndTheDevicesLegacyTable) {
    load_table();
    const morvane_device_region_info *before = morvane::regions::current_table(device);
    pad->clear_log();

    ASSERT_EQ(morvane_set_region_contents(device, sign_button(2, "Sign")), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "s152 g110");
    const std::vector<uint8_t> sent = last_set(152);
    ASSERT_EQ(sent.size(), 54u);
    EXPECT_EQ(sent[1], 2);
    EXPECT_EQ(std::string(sent.begin() + 33, sent.begin() + 37), "Sign");
    EXPECT_EQ(morvane::sim::device_region(*pad, ContentLayer::Working, 2), sent);

    const morvane_device_region_info *after = morvane::regions::current_table(device);
    EXPECT_NE(after, before);
    EXPECT_STREQ(after[1].button.caption, "Sign");
    EXPECT_EQ(after[1].common.x1, 100);
}

// A failed re-read still leaves the write successful: the old table pointer and its old caption
// stay, and a message is logged.
TEST_F(DeviceRegions, FailedReReadKeepsTheOldTable) {
    load_table();
    const morvane_device_region_info *before = morvane::regions::current_table(device);
    pad->fail_nth_get(110, 1);
    EXPECT_EQ(morvane_set_region_contents(device, sign_button(2, "Sign")), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane::regions::current_table(device), before);
    EXPECT_STREQ(before[1].button.caption, "OK");
    EXPECT_TRUE(log.contains("Unable to re-read the region table, keeping the old one"));
}

// Without a loaded table no report 110 follows the write.
TEST_F(DeviceRegions, WriteWithoutLegacyTableReadsNoTable) {
    ASSERT_EQ(morvane_set_region_contents(device, sign_button(2, "Sign")), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "s152");
}

// The first call fails in the send: the pad's injected message becomes the error, and the failed
// set still appears in the log. The second call waits in vain and sends nothing, so compact()
// covers both calls with one s152. Neither call re-reads the table.
TEST_F(DeviceRegions, FailedWriteOrWaitSendsNothingFurther) {
    load_table();
    const morvane_device_region_info *before = morvane::regions::current_table(device);
    pad->clear_log();
    pad->fail_nth_set(152, 1);
    EXPECT_EQ(morvane_set_region_contents(device, sign_button(2, "Sign")), MORVANE_CODE_ERROR);
    EXPECT_EQ(last_error(), "Injected failure of report 152");
    pad->script_interlock(morvane::sim::kRegion, -1);
    EXPECT_EQ(morvane_set_region_contents(device, sign_button(2, "Sign")), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), "s152");
    EXPECT_EQ(morvane::regions::current_table(device), before);
}

// The default pad has regions 1 to 3, so 0 and 4 are refused before any report goes out, and the
// refusal is also logged. The screen interlock held for two polls gives three polls in all before
// report 153 carries the number.
TEST_F(DeviceRegions, DeleteRefusesNumbersOutOfBoundsAndWaitsForRegionAndScreen) {
    for (uint8_t number : {uint8_t{0}, uint8_t{4}}) {
        EXPECT_EQ(morvane_delete_device_region(device, number), MORVANE_CODE_ERROR);
        EXPECT_EQ(last_error(), "Region number out of bounds.");
    }
    EXPECT_TRUE(pad->log().empty());
    EXPECT_TRUE(log.contains("Error reported: Region number out of bounds."));

    pad->script_interlock(morvane::sim::kScreen, 2);
    ASSERT_EQ(morvane_delete_device_region(device, 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(last_set(153), (std::vector<uint8_t>{153, 3}));
    EXPECT_EQ(pad->count(Direction::Get, 13), 3);
    // The deleted slot reads 255 at byte 2 of the device-region layout and 0 at byte 2 of the
    // legacy layout.
    EXPECT_EQ(morvane::sim::device_region(*pad, ContentLayer::Working, 3)[2], 255);
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Working, 3)[2], 0);
}

// The list first reads the limits (report 170), then sets index 1 whatever index was set before (3
// here), then reads report 152 once per region. The count is written back, and regions come back
// with indexes 1 to 3. The caller frees the array with morvane_free_device_regions.
TEST_F(DeviceRegions, ListReadsTheLimitsThenSetsIndex1ThenOneReadPerRegion) {
    ASSERT_EQ(morvane_set_region_idx(device, 3), MORVANE_CODE_SUCCESS);
    pad->clear_log();
    size_t count = 99;
    morvane_hid_feature_region *regions = morvane_get_device_regions_counted(device, &count);
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(compact(), "g170 s150 g152 g152 g152");
    EXPECT_EQ(last_set(150), (std::vector<uint8_t>{150, 1}));
    EXPECT_EQ(count, 3u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(regions[i].common.report_id, 152);
        EXPECT_EQ(regions[i].common.region_index, i + 1);
    }
    EXPECT_EQ(regions[0].common.region_type, MORVANE_REGION_TYPE_CONTAINER);
    EXPECT_STREQ(regions[2].button.caption, "Cancel");
    morvane_free_device_regions(regions);

    regions = morvane_get_device_regions(device);
    ASSERT_NE(regions, nullptr);
    morvane_free_device_regions(regions);
}

// One failure case: its test name, how the failure is injected into the pad, and the compact
// report sequence expected up to the failure.
struct ListFailure {
    const char *name;
    void (*inject)(morvane::sim::SimPad &pad);
    const char *sequence;
};

// A failure at the third region still shows all three reads, so the list stops only after the
// failing read, never before it.
const ListFailure kListFailures[] = {
    {"limits", [](morvane::sim::SimPad &p) { p.fail_nth_get(170, 1); }, "g170"},
    {"index", [](morvane::sim::SimPad &p) { p.fail_nth_set(150, 1); }, "g170 s150"},
    {"first_region", [](morvane::sim::SimPad &p) { p.fail_nth_get(152, 1); }, "g170 s150 g152"},
    {"third_region", [](morvane::sim::SimPad &p) { p.fail_nth_get(152, 3); },
     "g170 s150 g152 g152 g152"},
};

class DeviceRegionListFailure : public ContentFixture,
                                public ::testing::WithParamInterface<ListFailure> {};

// Nothing of what was read is returned or leaked (the address sanitizer
// checks the leak).
TEST_P(DeviceRegionListFailure, ReturnsNullAndStopsAtTheFailure) {
    // The count starts at 99, so the check below proves that a failure resets it to 0.
    GetParam().inject(*pad);
    size_t count = 99;
    EXPECT_EQ(morvane_get_device_regions_counted(device, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(compact(), GetParam().sequence);
}

// Each instance is named after its case, for example
// EachStep/DeviceRegionListFailure.third_region.
INSTANTIATE_TEST_SUITE_P(EachStep, DeviceRegionListFailure, ::testing::ValuesIn(kListFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// A failed index set gives exactly one warning: the prefix, the pad's message and a trailing
// newline.
TEST_F(DeviceRegions, FailedIndexSetIsLogged) {
    pad->fail_nth_set(150, 1);
    EXPECT_EQ(morvane_get_device_regions(device), nullptr);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              (std::vector<std::string>{
                  "Problem setting region index: Injected failure of report 150\n"}));
}

TEST_F(DeviceRegions, FourthReadFailingGivesNullNotThreeRegions) {
    // A pad of four regions whose last read fails.
    morvane::sim::Profile four = morvane::sim::Profile::default_pad();
    // A second pad with its own path and four regions, attached beside the fixture's pad. Its log
    // is read through compact_log, since compact() covers only the fixture's pad.
    four.path = "sim:four";
    four.region_count = 4;
    std::shared_ptr<morvane::sim::SimPad> other;
    morvane_device *record = attach_pad(four, true, &other);
    ASSERT_NE(record, nullptr);
    // The fourth and last read fails, and the whole list is dropped rather than handing back the
    // three regions already read.
    other->fail_nth_get(152, 4);
    EXPECT_EQ(morvane_get_device_regions(record), nullptr);
    EXPECT_EQ(compact_log(other->log()), "g170 s150 g152 g152 g152 g152");
}

}  // namespace
