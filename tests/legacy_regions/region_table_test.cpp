// The device's legacy region table: replacement, retirement while a reader
// may use the table, release, and lookups that run while another thread
// replaces slots.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "device/input_delivery.h"
#include "region_test_support.h"

namespace {

using morvane::delivery::Reader;
using morvane::sim::Direction;
using namespace morvane::regions;
using namespace morvane::regions::testing;

// A record without a pad behind it; its tables and its private record go
// with it.
struct BlankDevice : morvane_device {
    explicit BlankDevice(uint8_t count) : morvane_device{} {
        display_info.region_count = count;
        display_info.max_caption_length = kCaption;
    }
    ~BlankDevice() {
        release_device_tables(this);
        morvane::release_record(this);
    }
    BlankDevice(const BlankDevice &) = delete;
    BlankDevice &operator=(const BlankDevice &) = delete;
};

TEST(RegionTable, EmptyTableIsNotNull) {
    morvane_device_region_info *table = allocate_table(0);
    EXPECT_NE(table, nullptr);
    free_table(table);
}

// While a reader is under way, a replaced table stays readable.
TEST(RegionTable, ReplacementUnderAReaderRetiresAndReleaseFreesAll) {
    BlankDevice device(3);
    morvane_device_region_info *first = allocate_table(3);
    morvane_device_region_info *second = allocate_table(3);
    ASSERT_TRUE(replace_device_table(&device, first));
    EXPECT_EQ(current_table(&device), first);
    EXPECT_EQ(retired_table_count(&device), 0u);
    {
        Reader reader(&device, Reader::kParseOnly);
        ASSERT_TRUE(replace_device_table(&device, second));
        EXPECT_EQ(current_table(&device), second);
        EXPECT_EQ(retired_table_count(&device), 1u);
        first[0].common.region_number = 9;  // still readable and writable

        EXPECT_FALSE(replace_device_table(&device, nullptr));
        EXPECT_EQ(current_table(&device), second);

        release_device_tables(&device);  // the leak checker sees both go
        EXPECT_EQ(device.regions, nullptr);
        EXPECT_EQ(retired_table_count(&device), 0u);
    }
    release_device_tables(&device);  // a second release is harmless
}

// Without a reader a replaced table is freed at once, so a long session of
// replacements keeps one table.
TEST(RegionTable, ReplacementWithoutAReaderFreesTheOldTableAtOnce) {
    BlankDevice device(3);
    ASSERT_TRUE(replace_device_table(&device, allocate_table(3)));
    for (int round = 0; round < 20000; ++round) {
        if (round % 2 == 0)
            ASSERT_TRUE(replace_device_table(&device, allocate_table(3)));
        else
            store_device_slot(&device, 3, button(2, "Again"), allocate_table(3));
    }
    EXPECT_EQ(retired_table_count(&device), 0u);
}

// Tables replaced under readers are freed when the last of them ends.
TEST(RegionTable, TheLastReaderFreesTheTablesReplacedUnderIt) {
    BlankDevice device(3);
    morvane_device_region_info *first = allocate_table(3);
    first[1] = button(2, "First");
    ASSERT_TRUE(replace_device_table(&device, first));
    auto outer = std::make_unique<Reader>(&device, Reader::kParseOnly);
    {
        Reader inner(&device, Reader::kParseOnly);
        store_device_slot(&device, 3, button(2, "Second"), allocate_table(3));
    }
    store_device_slot(&device, 3, button(2, "Third"), allocate_table(3));
    EXPECT_EQ(retired_table_count(&device), 2u);
    EXPECT_STREQ(first[1].button.caption, "First");
    outer.reset();
    EXPECT_EQ(retired_table_count(&device), 0u);
    EXPECT_STREQ(current_table(&device)[1].button.caption, "Third");
}

TEST(RegionTable, StoringASlotCopiesTheRest) {
    BlankDevice device(3);
    morvane_device_region_info *first = allocate_table(3);
    first[0] = button(1, "Keep");
    replace_device_table(&device, first);
    {
        Reader reader(&device, Reader::kParseOnly);  // keeps `first` readable
        store_device_slot(&device, 3, button(3, "New"), allocate_table(3));
        const morvane_device_region_info *now = current_table(&device);
        EXPECT_STREQ(now[0].button.caption, "Keep");
        EXPECT_STREQ(now[2].button.caption, "New");
        EXPECT_STREQ(first[2].button.caption, "");
    }
}

// A refresh of a record that has no table yet is part of this suite.
class RegionTableRefresh : public LegacyRegionFixture {
  protected:
    bool open_without_region_table() const override { return true; }
};

TEST_F(RegionTableRefresh, FailedRereadKeepsTheOldTable) {
    load_table(device);
    const morvane_device_region_info *before = current_table(device);
    pad->fail_nth_get(110, 1);
    EXPECT_FALSE(refresh_device_table(device));
    EXPECT_EQ(current_table(device), before);
    EXPECT_TRUE(refresh_device_table(device));
    EXPECT_NE(current_table(device), before);
    EXPECT_EQ(retired_table_count(device), 0u);  // no delivery was reading it
    EXPECT_STREQ(current_table(device)[2].button.caption, "Cancel");
}

// A reader looks regions up while a writer keeps replacing slots: every
// lookup sees a whole table, never freed memory, and the replaced tables
// are freed while the session goes on.
TEST(RegionTable, LookupsDuringReplacementStayValid) {
    BlankDevice device(3);
    morvane_device_region_info *first = allocate_table(3);
    for (uint8_t n = 1; n <= 3; ++n) first[n - 1] = button(n, "Start");
    replace_device_table(&device, first);

    std::atomic<bool> done{false};
    std::atomic<long> lookups{0};
    std::thread reader([&] {
        while (!done.load()) {
            Reader reader(&device, Reader::kParseOnly);
            const morvane_device_region_info *table = current_table(&device);
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(table[i].common.region_number, i + 1);
                ASSERT_EQ(table[i].common.region_type, MORVANE_REGION_TYPE_BUTTON);
            }
            lookups.fetch_add(1);
        }
    });
    for (int round = 0; round < 500; ++round) {
        const uint8_t slot = static_cast<uint8_t>(round % 3 + 1);
        store_device_slot(&device, 3, button(slot, round % 2 ? "Odd" : "Even"), allocate_table(3));
    }
    while (lookups.load() == 0) std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(retired_table_count(&device), 0u);  // the last reader freed them
}

}  // namespace
