// Listing across drivers, counting and freeing chains, unplug notices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lifecycle/lifecycle_support.h"

namespace {

using morvane::testing::LifecycleFixture;

// A second driver that finds one pad, and a third one that fails to start.
int two_list_calls = 0;
// Both counters are reset after the drivers start, so they count only the list calls made by
// morvane_list_devices.
int dead_list_calls = 0;

// calloc zeroes every field, so the record starts closed with a null next. The path is a strdup
// copy that free_record releases before the record itself.
morvane_device *new_record(morvane_device_driver *driver, const char *path) {
    auto *record = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    record->path = strdup(path);
    record->driver = driver;
    return record;
}

// TWO's init result makes start mark it initialized, so its list function is called when devices
// are listed.
morvane_error_code two_init() {
    return MORVANE_CODE_SUCCESS;
}
// DEAD's init result leaves it registered but not initialized, and the first test expects its list
// function never to be called.
morvane_error_code dead_init() {
    return MORVANE_CODE_ERROR;
}
morvane_error_code table_destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code no_device(morvane_device *) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code no_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_ERROR;
}
// Each call hands back a fresh chain of one record named two:0 that belongs to this driver.
morvane_error_code two_list(morvane_device_driver *driver, morvane_device **devices) {
    ++two_list_calls;
    *devices = new_record(driver, "two:0");
    return MORVANE_CODE_SUCCESS;
}
// Lists nothing; the call counter is how the test shows that the listing skipped this driver.
morvane_error_code dead_list(morvane_device_driver *driver, morvane_device **devices) {
    ++dead_list_calls;
    *devices = nullptr;
    (void)driver;
    return MORVANE_CODE_SUCCESS;
}
const char *two_name() {
    return "TWO";
}
const char *dead_name() {
    return "DEAD";
}
uint8_t not_running() {
    return 0;
}
void nothing() {}
// Undoes new_record in reverse order: first the strdup'd path, then the calloc'd record.
morvane_error_code free_record(morvane_device *device) {
    std::free(device->path);
    std::free(device);
    return MORVANE_CODE_SUCCESS;
}

// Positional initializer: each function lands in whichever field morvane_device_driver declares at
// that position, so reordering that struct silently rewires both tables.
morvane_device_driver two_table = {
    two_init,  table_destroy, no_device, no_device,   two_list, no_device, no_report,
    no_report, no_report,     two_name,  not_running, nothing,  0,         nothing,
    nullptr,   free_record,   nullptr,   nullptr,     nullptr,
};
morvane_device_driver dead_table = {
    dead_init, table_destroy, no_device, no_device,   dead_list, no_device, no_report,
    no_report, no_report,     dead_name, not_running, nothing,   0,         nothing,
    nullptr,   free_record,   nullptr,   nullptr,     nullptr,
};

// Registers the table before running its init, as the library would, and records success as
// initialized = 1 only when driver_init returns nonzero.
void start(morvane_device_driver *table) {
    morvane_add_device_driver(table);
    table->initialized = table->driver_init() != 0 ? 1 : 0;
}

// Follows next links until null, so a null head gives an empty vector.
std::vector<std::string> paths_of(morvane_device *head) {
    std::vector<std::string> paths;
    for (morvane_device *record = head; record != nullptr; record = record->next)
        paths.emplace_back(record->path);
    return paths;
}

class DeviceList : public LifecycleFixture {};

// Paths come out in driver registration order: the sim driver's sim:0 and sim:1, then TWO's two:0.
// DEAD is skipped because start left it uninitialized.
TEST_F(DeviceList, FollowsTheRegistryAndSkipsDriversThatDidNotStart) {
    morvane::sim::Profile second = morvane::sim::Profile::default_pad();
    second.path = "sim:1";
    attach_pad(second, false);
    start(&two_table);
    start(&dead_table);
    two_list_calls = dead_list_calls = 0;

    morvane_device *head = nullptr;
    ASSERT_EQ(morvane_list_devices(&head), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(paths_of(head), (std::vector<std::string>{"sim:0", "sim:1", "two:0"}));
    EXPECT_EQ(morvane_count_device_list(head), 3u);
    EXPECT_EQ(two_list_calls, 1);
    EXPECT_EQ(dead_list_calls, 0);
    // Each record keeps its own driver pointer, which morvane_free_device_list uses to free it.
    EXPECT_EQ(head->driver, morvane::sim::driver());
    EXPECT_EQ(head->next->next->driver, &two_table);
    morvane_free_device_list(head);  // each record goes to its own driver
}

TEST_F(DeviceList, CountOfNullIsZeroAndFreeOfNullDoesNothing) {
    EXPECT_EQ(morvane_count_device_list(nullptr), 0u);
    morvane_free_device_list(nullptr);
}

TEST_F(DeviceList, ANullOutArgumentIsRefused) {
    EXPECT_EQ(morvane_list_devices(nullptr), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Parameter passed into morvane_list_devices was null.");
}

// No fixture and no morvane_init here, so there is no driver registry. The 0x1 sentinel proves the
// out argument is overwritten with null rather than left alone.
TEST(DeviceListWithoutLibrary, IsEmptyWithoutARegistry) {
    morvane_device *head = reinterpret_cast<morvane_device *>(0x1);
    EXPECT_EQ(morvane_list_devices(&head), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(head, nullptr);
}

// Freeing a chain whose record is still open closes it first: it leaves
// the open-device list and its driver closes it before freeing it.
TEST_F(DeviceList, FreeClosesARecordThatIsStillOpen) {
    morvane_device *head = nullptr;
    ASSERT_EQ(morvane_list_devices(&head), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(head), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_list_count(morvane_get_open_devices()), 1u);
    // Logging starts after the open, so the one expected morvane_close_device entry can only come
    // from the free.
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    morvane_free_device_list(head);
    EXPECT_EQ(morvane_list_count(morvane_get_open_devices()), 0u);
    EXPECT_EQ(entries_of("morvane_close_device"), 1u);
}

class Unplug : public LifecycleFixture {};

// Three records end up open: the fixture's device, other, and head->next, a second record for
// sim:1. The unplug of sim:1 therefore notifies both sim:1 records, i.e. two notify_close entries.
TEST_F(Unplug, WakesTheReadersOfEveryOpenRecordWithThePath) {
    morvane::sim::Profile second = morvane::sim::Profile::default_pad();
    second.path = "sim:1";
    morvane_device *other = attach_pad(second, false);
    morvane_device *head = nullptr;
    ASSERT_EQ(morvane_list_devices(&head), MORVANE_CODE_SUCCESS);  // a second record of each
    ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(open(other), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(head->next), MORVANE_CODE_SUCCESS);  // freed below
    ASSERT_STREQ(head->next->path, "sim:1");

    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    morvane_handle_device_unplug("sim:1");
    EXPECT_EQ(entries_of("morvane_device_notify_close"), 2u);
    log.clear();
    // Neither sim:9 nor the prefix sim: matches, so the path match is exact.
    morvane_handle_device_unplug("sim:9");
    morvane_handle_device_unplug("sim:");
    EXPECT_EQ(entries_of("morvane_device_notify_close"), 0u);
    // It closes nothing itself.
    EXPECT_EQ(other->open, 1);
    EXPECT_EQ(head->next->open, 1);
    EXPECT_EQ(morvane_list_count(morvane_get_open_devices()), 3u);
    // Freeing the chain closes only head->next, the one open record in it, dropping the open count
    // from 3 to 2.
    morvane_free_device_list(head);
    EXPECT_EQ(morvane_list_count(morvane_get_open_devices()), 2u);
}

}  // namespace
