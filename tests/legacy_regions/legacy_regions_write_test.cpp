// Writing legacy regions: set (112) with its bounds and the device's copy,
// update (113), delete (114) and commit (115), and which of them wait for
// the region interlock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/legacy_region_codec.h"
#include "region_test_support.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::sim::Direction;
using morvane::sim::RegionLayer;
using namespace morvane::regions;
using namespace morvane::regions::testing;

// Writes that start a record's table, and count the tables retired, begin
// from a record without one.
class LegacyRegionsWrite : public LegacyRegionFixture {
  protected:
    // Opens the device record without a region table, so each test chooses load_table, track or
    // neither.
    bool open_without_region_table() const override { return true; }
    // Empty when no Set of `id` was logged, so a comparison then fails instead of reading a
    // missing entry.
    std::vector<uint8_t> sent(uint8_t id) const {
        const auto entry = pad->last(Direction::Set, id);
        return entry ? entry->bytes : std::vector<uint8_t>{};
    }
};

TEST_F(LegacyRegionsWrite, SetRegionRefusesNumbersOutOfBounds) {
    // The device's table now holds three slots, so valid region numbers are 1 to 3.
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    pad->clear_log();
    // Both neighbours of the valid range 1..3 are tried: 0 and 4.
    for (uint8_t number : {uint8_t{0}, uint8_t{4}}) {
        morvane_device_region_info region = button(number, "Nope");
        EXPECT_EQ(morvane_set_region(device, &region), MORVANE_CODE_ERROR);
        // The message names both bounds and the number given, and ends with a newline.
        EXPECT_EQ(std::string(morvane_get_last_error()),
                  "Region number was out of bounds, min: 1, max: 3, specified: " +
                      std::to_string(number) + "\n");
    }
    // The bounds check runs before the interlock wait and before any report.
    EXPECT_TRUE(pad->log().empty());  // neither a status poll nor a report
    EXPECT_EQ(current_table(device), before);
    // A refused set neither replaces nor retires the device's table.
    EXPECT_EQ(retired_table_count(device), 0u);
}

TEST_F(LegacyRegionsWrite, SetRegionSendsTheRecordAndUpdatesTheDevicesCopy) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    // A copy of slot 2 taken before the set, used later to prove the old table is left untouched.
    const morvane_device_region_info old_ok = before[1];
    pad->clear_log();

    morvane_device_region_info region = button(2, "Accept");
    // reserved is sent little-endian. 0x1234 goes out as 0x34 then 0x00, which are wire bytes 27
    // and 28.
    region.button.reserved = 0x1234;
    ASSERT_EQ(morvane_set_region(device, &region), MORVANE_CODE_SUCCESS);

    // One status poll, then report 112 of C + 30 bytes.
    const std::vector<std::pair<Direction, uint8_t>> expected = {{Direction::Get, 13},
                                                                 {Direction::Set, 112}};
    EXPECT_EQ(pad->sequence(false), expected);
    // The expected wire is report ID 112 followed by one encoded record of kRecord (49) bytes, 50
    // bytes in all.
    std::vector<uint8_t> wire(kRecord + 1, 0);
    wire[0] = 112;
    encode_region(region, kCaption, wire.data() + 1);
    EXPECT_EQ(sent(112), wire);
    EXPECT_EQ(sent(112)[27], 0x34);  // record bytes 26 and 27
    EXPECT_EQ(sent(112)[28], 0x00);
    // The pad's working slot 2 now holds exactly the record part of what was sent.
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Working, 2),
              std::vector<uint8_t>(wire.begin() + 1, wire.end()));

    // The copy: a new table with the slot replaced; the old one stays
    // readable (retired) until the device is closed.
    const morvane_device_region_info *after = current_table(device);
    // The device's copy is a new table; the old pointer is retired, not freed, and still reads its
    // old values.
    ASSERT_NE(after, before);
    EXPECT_TRUE(same(after[1], region));
    EXPECT_TRUE(same(after[0], before[0]));
    EXPECT_TRUE(same(after[2], before[2]));
    EXPECT_TRUE(same(before[1], old_ok));
    EXPECT_EQ(retired_table_count(device), 1u);
    // The record's regions field points at the new current table.
    EXPECT_EQ(device->regions, after);
}

TEST_F(LegacyRegionsWrite, SetRegionOnADeviceWithoutTableStartsOne) {
    // track only arranges release at teardown; the record has no table yet.
    track(device);
    morvane_device_region_info region = button(3, "Later");
    ASSERT_EQ(morvane_set_region(device, &region), MORVANE_CODE_SUCCESS);
    const morvane_device_region_info *table = current_table(device);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(same(table[2], region));
    // Slots other than the one written start zeroed in the new table.
    EXPECT_TRUE(same(table[0], zeroed()));
}

TEST_F(LegacyRegionsWrite, FailedSendOrInterlockKeepsTheDevicesCopy) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    const morvane_device_region_info old_cancel = before[2];
    morvane_device_region_info region = button(3, "Changed");

    // The first Set of 112 fails after being sent once, and the set returns an error.
    pad->fail_nth_set(112, 1);
    EXPECT_EQ(morvane_set_region(device, &region), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 112), 1u);

    pad->script_interlock(morvane::sim::kRegion, -1);
    EXPECT_EQ(morvane_set_region(device, &region), MORVANE_CODE_ERROR);
    // With the interlock held, the set fails before sending anything.
    EXPECT_EQ(pad->count(Direction::Set, 112), 1u);  // nothing more sent

    EXPECT_EQ(current_table(device), before);
    EXPECT_TRUE(same(before[2], old_cancel));
    // Neither failure replaced or retired the device's table.
    EXPECT_EQ(retired_table_count(device), 0u);
}

TEST_F(LegacyRegionsWrite, UpdateSendsRedFirstWithoutWaiting) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    pad->clear_log();
    morvane_hid_feature_region_update update{};
    // The report ID is always sent as 113, whatever this field holds.
    update.report_id = 0;  // ignored
    update.region_number = 2;
    update.function_enable = 4;  // flags go out as 1
    update.visible = 1;
    update.reserved1 = 0x77;
    update.color_foreground = rgba(0x30, 0x20, 0x10, 0xFF);
    update.reserved2 = 0x0A0B0C0Du;
    ASSERT_EQ(morvane_update_region(device, &update), MORVANE_CODE_SUCCESS);
    // Layout: ID, number, flags byte, reserved1, foreground RGBA, then reserved2 little-endian
    // (0x0A0B0C0D as 0D 0C 0B 0A). Each non-zero flag counts as 1, so these two flags give 0x03.
    EXPECT_EQ(sent(113), (std::vector<uint8_t>{113, 2, 0x03, 0x77, 0x30, 0x20, 0x10, 0xFF, 0x0D,
                                               0x0C, 0x0B, 0x0A}));
    // Update does not poll the status report at all.
    EXPECT_EQ(pad->count(Direction::Get, 13), 0u);
    EXPECT_EQ(current_table(device), before);  // the device's copy is not changed
    // The pad applied it.
    const std::vector<uint8_t> ok = morvane::sim::legacy_region(*pad, RegionLayer::Working, 2);
    // In the pad's record the foreground occupies record bytes 16 to 19.
    EXPECT_EQ(std::vector<uint8_t>(ok.begin() + 16, ok.begin() + 20),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
}

TEST_F(LegacyRegionsWrite, UpdateAndDeleteRefuseNumbersOutOfBounds) {
    // Update and delete reject 0 and 4 with the same message.
    for (uint8_t number : {uint8_t{0}, uint8_t{4}}) {
        morvane_hid_feature_region_update update{};
        update.region_number = number;
        EXPECT_EQ(morvane_update_region(device, &update), MORVANE_CODE_ERROR);
        EXPECT_STREQ(morvane_get_last_error(), "Region number out of bounds.");
        EXPECT_EQ(morvane_delete_region(device, number), MORVANE_CODE_ERROR);
        EXPECT_STREQ(morvane_get_last_error(), "Region number out of bounds.");
    }
    EXPECT_EQ(morvane_update_region(device, nullptr), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Parameter passed into morvane_update_region was null.");
    EXPECT_TRUE(pad->log().empty());
    // Five warnings: two numbers times two calls, plus the null update.
    EXPECT_EQ(log.count(MORVANE_DEBUG_LEVEL_WARNING), 5u);  // "Error reported: %s"
}

TEST_F(LegacyRegionsWrite, DeleteWaitsThenSendsTheNumber) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    pad->clear_log();
    // Unlike update, delete polls report 13 first, then sends report 114 with ID and number only.
    ASSERT_EQ(morvane_delete_region(device, 3), MORVANE_CODE_SUCCESS);
    const std::vector<std::pair<Direction, uint8_t>> expected = {{Direction::Get, 13},
                                                                 {Direction::Set, 114}};
    EXPECT_EQ(pad->sequence(false), expected);
    EXPECT_EQ(sent(114), (std::vector<uint8_t>{114, 3}));
    // Delete leaves the device's table unchanged.
    EXPECT_EQ(current_table(device), before);
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Working, 3)[2], 0);  // not in use

    pad->script_interlock(morvane::sim::kRegion, -1);
    // With the interlock held, delete fails and no second 114 is sent.
    EXPECT_EQ(morvane_delete_region(device, 2), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->count(Direction::Set, 114), 1u);
}

TEST_F(LegacyRegionsWrite, CommitSendsTheChoiceWithoutWaiting) {
    morvane_device_region_info region = button(2, "Changed");
    track(device);
    ASSERT_EQ(morvane_set_region(device, &region), MORVANE_CODE_SUCCESS);
    pad->clear_log();

    // Discard sends 0, and the pad's working slot 2 returns to its default record.
    ASSERT_EQ(morvane_set_region_commit(device, MORVANE_REGION_DISCARD_CHANGES),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sent(115), (std::vector<uint8_t>{115, 0}));
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Working, 2),
              morvane::sim::default_legacy_region(2, kCaption));

    ASSERT_EQ(morvane_set_region(device, &region), MORVANE_CODE_SUCCESS);
    // Save sends 1, and the pad copies the working slot into the committed layer.
    ASSERT_EQ(morvane_set_region_commit(device, MORVANE_REGION_SAVE_CHANGES), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sent(115), (std::vector<uint8_t>{115, 1}));
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Committed, 2),
              morvane::sim::legacy_region(*pad, RegionLayer::Working, 2));
    // Commit never polls, so the only poll seen is the one from the set region.
    EXPECT_EQ(pad->count(Direction::Get, 13), 1u);  // the set region's poll only

    pad->fail_nth_set(115, 1);
    // A failed send of 115 makes commit return an error.
    EXPECT_EQ(morvane_set_region_commit(device, MORVANE_REGION_SAVE_CHANGES), MORVANE_CODE_ERROR);
}

TEST_F(LegacyRegionsWrite, OnlyReadsSetAndDeleteWaitForTheRegionInterlock) {
    load_table(device);
    // The region interlock is held forever for every case below.
    pad->script_interlock(morvane::sim::kRegion, -1);
    pad->clear_log();
    morvane_device_region_info region = button(1, "X");
    morvane_hid_feature_region_update update{};
    update.region_number = 1;

    // Each case pairs a call with its report, and says whether it waits for the interlock; run
    // returns true on success.
    struct Case {
        const char *name;
        std::function<bool()> run;
        uint8_t report;
        bool waits;
    };
    const Case cases[] = {
        {"get", [&] { return morvane_get_regions(device) != nullptr; }, 110, true},
        {"get default", [&] { return morvane_get_default_regions(device) != nullptr; }, 111, true},
        {"set", [&] { return morvane_set_region(device, &region) == 1; }, 112, true},
        {"delete", [&] { return morvane_delete_region(device, 1) == 1; }, 114, true},
        {"update", [&] { return morvane_update_region(device, &update) == 1; }, 113, false},
        {"commit",
         [&] { return morvane_set_region_commit(device, MORVANE_REGION_SAVE_CHANGES) == 1; }, 115,
         false},
    };
    for (const Case &c : cases) {
        const int polls_before = pad->status_reads();
        // A call that waits fails here, because the interlock never clears; a call that does not
        // wait succeeds.
        EXPECT_EQ(c.run(), !c.waits) << c.name;
        // Each waiting call gives up after exactly 100 status reads; the others make none.
        EXPECT_EQ(pad->status_reads() - polls_before, c.waits ? 100 : 0) << c.name;
        // Waiting calls send or request nothing; the others send their report once.
        EXPECT_EQ(pad->count(Direction::Get, c.report) + pad->count(Direction::Set, c.report),
                  c.waits ? 0u : 1u)
            << c.name;
    }
}

}  // namespace
