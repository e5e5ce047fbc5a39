// Restoring the default regions: the discard of pending screen and region
// changes with its run-mode switch, and the legacy path that writes back
// the default regions of slots 2 and up that differ (never slot 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_test_support.h"
#include "morvane/morvane-presets.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::content::testing::ContentFixture;
using morvane::sim::Direction;
using morvane::sim::RegionLayer;
using morvane::sim::SimPad;
using Bytes = std::vector<uint8_t>;
using Seq = std::vector<std::pair<Direction, uint8_t>>;

constexpr uint8_t kIdle = 0x10;  // status byte 1, bit 4

// The pad reports busy (not idle) and, after `clear_reads` status reads,
// holds its region interlock.
void busy_pad(SimPad &pad, int clear_reads = -1) {
    pad.install(13, morvane::sim::ReportHandler{
                        [clear_reads, reads = 0](SimPad &p, std::span<uint8_t> bytes) mutable {
                            const bool ok = p.status_get(bytes);
                            bytes[1] = static_cast<uint8_t>(bytes[1] & ~kIdle);
                            if (clear_reads >= 0 && ++reads > clear_reads)
                                bytes[3] = static_cast<uint8_t>(bytes[3] | morvane::sim::kRegion);
                            return ok;
                        },
                        nullptr});
}

// A changed copy of a default slot in the pad's current table.
void change_slot(SimPad &pad, uint8_t number) {
    Bytes record = morvane::sim::default_legacy_region(number, 20);
    record[10] = 0x77;  // x2
    morvane::sim::put_legacy_region(pad, RegionLayer::Working, record);
}

class RestoreDefaultRegions : public ContentFixture {
  protected:
    std::vector<Bytes> sets_of(const SimPad &p, uint8_t id) const {
        std::vector<Bytes> all;
        for (const auto &entry : p.log())
            if (entry.direction == Direction::Set && entry.id == id)
                all.push_back(entry.bytes);
        return all;
    }
};

TEST_F(RestoreDefaultRegions, IdlePadDiscardsThePendingChanges) {
    change_slot(*pad, 3);  // the legacy table is not looked at
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_SUCCESS);
    // Status, the commit's two waits, then the region wait.
    EXPECT_EQ(pad->sequence(false), (Seq{{Direction::Get, 13},
                                         {Direction::Get, 13},
                                         {Direction::Set, 172},
                                         {Direction::Get, 13},
                                         {Direction::Get, 13}}));
    EXPECT_EQ(last_set(172), (Bytes{172, 0}));
}

TEST_F(RestoreDefaultRegions, BusyPadDiscardsInCommandModeAndReturnsToPenMode) {
    busy_pad(*pad);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "s10 s172 s10");
    EXPECT_EQ(sets_of(*pad, 10), (std::vector<Bytes>{{10, 0}, {10, 2}}));
}

TEST_F(RestoreDefaultRegions, RegionWaitTimingOutAfterTheDiscardStillReturnsToPenMode) {
    // Clear for the status read, the two run-mode waits and the commit's
    // two waits; then the region interlock stays set.
    busy_pad(*pad, 5);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), "s10 s172 s10");
    EXPECT_EQ(last_set(10), (Bytes{10, 2}));
    EXPECT_EQ(last_error(),
              "Problem waiting for firmware interlock: device didn't respond in time, sleep: 100, "
              "requested interlock: 4, Returned status: 4");
}

TEST_F(RestoreDefaultRegions, FailedDiscardTakesTheLegacyPathAfterPenMode) {
    busy_pad(*pad);
    change_slot(*pad, 3);
    pad->fail_nth_set(172, 1);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "s10 s172 s10 g111 g110 s112");
    EXPECT_EQ(morvane::sim::legacy_region(*pad, RegionLayer::Working, 3),
              morvane::sim::default_legacy_region(3, 20));
}

TEST_F(RestoreDefaultRegions, LegacyPadNeverWritesSlot1) {
    std::shared_ptr<SimPad> legacy_pad;
    morvane_device *legacy = attach_pad(morvane::sim::Profile::legacy(), true, &legacy_pad);
    ASSERT_NE(legacy, nullptr);
    allow_violations();
    change_slot(*legacy_pad, 1);
    change_slot(*legacy_pad, 3);
    const Bytes changed_slot_1 = morvane::sim::legacy_region(*legacy_pad, RegionLayer::Working, 1);

    EXPECT_EQ(morvane_restore_default_regions(legacy), MORVANE_CODE_SUCCESS);
    // Status; the commit's first wait and its refused send; then a wait
    // before each table read (and the readers' own), a wait before the
    // write (and the writer's own).
    EXPECT_EQ(legacy_pad->sequence(false), (Seq{{Direction::Get, 13},
                                                {Direction::Get, 13},
                                                {Direction::Set, 172},
                                                {Direction::Get, 13},
                                                {Direction::Get, 13},
                                                {Direction::Get, 111},
                                                {Direction::Get, 13},
                                                {Direction::Get, 13},
                                                {Direction::Get, 110},
                                                {Direction::Get, 13},
                                                {Direction::Get, 13},
                                                {Direction::Set, 112}}));
    const std::vector<Bytes> written = sets_of(*legacy_pad, 112);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][1], 3);
    EXPECT_EQ(morvane::sim::legacy_region(*legacy_pad, RegionLayer::Working, 1), changed_slot_1);
    EXPECT_EQ(legacy_pad->violations(), (std::vector<std::string>{"set of undeclared report 172"}));
}

TEST_F(RestoreDefaultRegions, FailedStatusReadTakesTheLegacyPath) {
    pad->fail_status_reads(true);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "g111 g110");
}

TEST_F(RestoreDefaultRegions, CaptionIsComparedOverAllItsCharacters) {
    pad->fail_status_reads(true);
    Bytes record = morvane::sim::default_legacy_region(2, 20);
    record[28 + 5] = 'x';  // after the terminator of "OK"
    morvane::sim::put_legacy_region(*pad, RegionLayer::Working, record);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(compact(), "g111 g110 s112");
}

struct LegacyFailure {
    const char *name;
    void (*inject)(SimPad &pad);
    const char *sequence;
};

const LegacyFailure kLegacyFailures[] = {
    {"default_table", [](SimPad &p) { p.fail_nth_get(111, 1); }, "g111"},
    {"current_table", [](SimPad &p) { p.fail_nth_get(110, 1); }, "g111 g110"},
    {"first_write", [](SimPad &p) { p.fail_nth_set(112, 1); }, "g111 g110 s112"},
};

class RestoreLegacyFailure : public RestoreDefaultRegions,
                             public ::testing::WithParamInterface<LegacyFailure> {};

// Returns at once; both tables are freed (the address sanitizer checks).
TEST_P(RestoreLegacyFailure, StopsAtTheFirstFailure) {
    pad->fail_status_reads(true);
    change_slot(*pad, 2);
    change_slot(*pad, 3);
    GetParam().inject(*pad);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_ERROR);
    EXPECT_EQ(compact(), GetParam().sequence);
}

INSTANTIATE_TEST_SUITE_P(RestoreDefaultRegions, RestoreLegacyFailure,
                         ::testing::ValuesIn(kLegacyFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RestoreDefaultRegions, RegionInterlockStuckOnTheLegacyPathFailsBeforeReading) {
    pad->fail_nth_set(172, 1);
    pad->script_interlock(morvane::sim::kRegion, -1);
    change_slot(*pad, 3);
    EXPECT_EQ(morvane_restore_default_regions(device), MORVANE_CODE_ERROR);
    // The commit waits in vain first, then the legacy path's first wait.
    EXPECT_EQ(compact(), "");
    EXPECT_EQ(pad->count(Direction::Get, 13), 1u + 2101u + 100u);
}

}  // namespace
