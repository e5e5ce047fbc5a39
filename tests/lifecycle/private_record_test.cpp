// The private record of a device lives exactly as long as the record: a
// record freed only through its driver's free_device, open or not, leaves
// nothing of the library behind (the leak checker sees the callback list,
// the identifier and the region tables go).
#include <gtest/gtest.h>

#include <memory>

#include "device/device_record.h"
#include "device/input_delivery.h"
#include "device/region_table.h"
#include "display/region_refresh.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"
#include "sim/sim_driver.h"

namespace {

namespace sim = morvane::sim;

class PrivateRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        morvane_add_device_driver(sim::driver());
        sim::driver()->initialized = 1;
        sim::attach();
    }
    void TearDown() override {
        morvane_destroy();
        sim::detach_all();
    }

    // The SIM driver's one record, listed and open through the library.
    static morvane_device *open_record() {
        morvane_device *head = nullptr;
        if (sim::driver()->list_devices(sim::driver(), &head) != MORVANE_CODE_SUCCESS)
            return nullptr;
        EXPECT_EQ(morvane_open_device(head), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
        return head;
    }
};

TEST_F(PrivateRecord, AnOpenRecordFreedByItsDriverLeavesNothingBehind) {
    morvane_device *record = open_record();
    ASSERT_NE(record, nullptr);
    // A table replaced under a delivery is retired until the delivery ends.
    auto reader =
        std::make_unique<morvane::delivery::Reader>(record, morvane::delivery::Reader::kParseOnly);
    ASSERT_TRUE(morvane::regions::refresh_device_table(record));
    ASSERT_EQ(morvane::regions::retired_table_count(record), 1u);
    reader.reset();
    ASSERT_EQ(morvane::regions::retired_table_count(record), 0u);
    ASSERT_NE(morvane::record::find(record), nullptr);
    const void *address = record;
    morvane_device_read_until_done(record);
    // Without a close and without morvane_free_device_list.
    morvane_lock_open_devices();
    morvane_list_remove_ptr(morvane_get_open_devices(), record);
    morvane_unlock_open_devices();
    EXPECT_EQ(record->driver->free_device(record), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane::record::find(static_cast<const morvane_device *>(address)), nullptr);
}

TEST_F(PrivateRecord, ReleasingTwiceIsHarmless) {
    morvane_device *record = open_record();
    ASSERT_NE(record, nullptr);
    morvane_close_device(record);
    morvane::release_record(record);
    morvane::release_record(record);
    EXPECT_EQ(morvane::record::find(record), nullptr);
    EXPECT_EQ(record->uuid, nullptr);
    EXPECT_EQ(record->regions, nullptr);
    EXPECT_EQ(record->input_callbacks, nullptr);
    morvane_free_device_list(record);
}

}  // namespace
