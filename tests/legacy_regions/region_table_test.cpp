// The device's legacy region table: replacement, retirement, release, and
// lookups that run while another thread replaces slots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "region_test_support.h"

namespace {

using morvane::sim::Direction;
using namespace morvane::regions;
using namespace morvane::regions::testing;

// A zeroed record with only region count and caption length set, and no table.
morvane_device blank_device(uint8_t count) {
    morvane_device device{};
    device.display_info.region_count = count;
    device.display_info.max_caption_length = kCaption;
    return device;
}

TEST(RegionTable, EmptyTableIsNotNull) {
    // Even a zero-slot allocation returns a non-null pointer that must be freed.
    morvane_device_region_info *table = allocate_table(0);
    EXPECT_NE(table, nullptr);
    free_table(table);
}

TEST(RegionTable, ReplacementRetiresAndReleaseFreesAll) {
    morvane_device device = blank_device(3);
    morvane_device_region_info *first = allocate_table(3);
    morvane_device_region_info *second = allocate_table(3);
    ASSERT_TRUE(replace_device_table(&device, first));
    EXPECT_EQ(current_table(&device), first);
    EXPECT_EQ(retired_table_count(&device), 0u);
    // Replacing the current table retires the previous one instead of freeing it.
    ASSERT_TRUE(replace_device_table(&device, second));
    EXPECT_EQ(current_table(&device), second);
    EXPECT_EQ(retired_table_count(&device), 1u);
    // A retired table stays valid memory until release.
    first[0].common.region_number = 9;  // still ours to read and write

    // A null replacement is refused and the current table stays.
    EXPECT_FALSE(replace_device_table(&device, nullptr));
    EXPECT_EQ(current_table(&device), second);

    // Release frees the current and every retired table, then nulls regions and empties the
    // retired list.
    release_device_tables(&device);  // the leak checker sees both go
    EXPECT_EQ(device.regions, nullptr);
    EXPECT_EQ(retired_table_count(&device), 0u);
    release_device_tables(&device);  // a second release is harmless
}

TEST(RegionTable, StoringASlotCopiesTheRest) {
    morvane_device device = blank_device(3);
    morvane_device_region_info *first = allocate_table(3);
    first[0] = button(1, "Keep");
    replace_device_table(&device, first);
    // The caller supplies the new table; the current slots are copied into it, then slot 3 is
    // overwritten.
    store_device_slot(&device, 3, button(3, "New"), allocate_table(3));
    const morvane_device_region_info *now = current_table(&device);
    EXPECT_STREQ(now[0].button.caption, "Keep");
    EXPECT_STREQ(now[2].button.caption, "New");
    // The previous table is unchanged: its slot 3 still has an empty caption.
    EXPECT_STREQ(first[2].button.caption, "");
    release_device_tables(&device);
}

// A refresh of a record that has no table yet is part of this suite.
class RegionTableRefresh : public LegacyRegionFixture {
  protected:
    // Starts the record without a table, so load_table gives it the first one.
    bool open_without_region_table() const override { return true; }
};

TEST_F(RegionTableRefresh, FailedRereadKeepsTheOldTable) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    pad->fail_nth_get(110, 1);
    // A failed reread returns false and keeps the current table.
    EXPECT_FALSE(refresh_device_table(device));
    EXPECT_EQ(current_table(device), before);
    // The next reread succeeds, installs a new table and retires the old one.
    EXPECT_TRUE(refresh_device_table(device));
    EXPECT_NE(current_table(device), before);
    EXPECT_EQ(retired_table_count(device), 1u);
    // Slot 3 comes from the pad's default table, whose third button is "Cancel".
    EXPECT_STREQ(current_table(device)[2].button.caption, "Cancel");
}

// A reader looks regions up while a writer keeps replacing slots: every
// lookup sees a whole table, never freed memory.
TEST(RegionTable, LookupsDuringReplacementStayValid) {
    morvane_device device = blank_device(3);
    morvane_device_region_info *first = allocate_table(3);
    // Slot n holds region n, and every later store keeps that, so any whole table passes the
    // reader's checks.
    for (uint8_t n = 1; n <= 3; ++n) first[n - 1] = button(n, "Start");
    replace_device_table(&device, first);

    std::atomic<bool> done{false};
    std::atomic<long> lookups{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Each lookup reads whatever table is current at that moment, while the main thread
            // keeps replacing it.
            const morvane_device_region_info *table = current_table(&device);
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(table[i].common.region_number, i + 1);
                ASSERT_EQ(table[i].common.region_type, MORVANE_REGION_TYPE_BUTTON);
            }
            lookups.fetch_add(1);
        }
    });
    for (int round = 0; round < 500; ++round) {
        // Cycles through slots 1, 2, 3 with alternating captions, 500 stores in all.
        const uint8_t slot = static_cast<uint8_t>(round % 3 + 1);
        store_device_slot(&device, 3, button(slot, round % 2 ? "Odd" : "Even"), allocate_table(3));
    }
    while (lookups.load() == 0) std::this_thread::yield();
    // Set only after at least one lookup has finished, so the reader has run against replaced
    // tables.
    done = true;
    reader.join();
    // Each of the 500 stores retires the table before it, so 500 tables are retired.
    EXPECT_EQ(retired_table_count(&device), 500u);
    release_device_tables(&device);
}

}  // namespace
