/*
 * Implements the simulated-pad fixture and its sleep counter. SetUp installs the counting sleep
 * hook, starts the library and the driver, attaches and lists the first pad and opens it through
 * the library or through mark_open, then zeroes the counters and the log. TearDown checks every
 * pad for protocol violations before freeing the lists, stopping the library, detaching the pads
 * and restoring the real sleep.
 */
#include "support/sim_fixture.h"

#include "base/sleep_hook.h"
#include "device/feature_access.h"
#include "support/byte_helpers.h"

namespace morvane::sim {

namespace {

// Atomic so sleeps from several threads count without a lock.
std::atomic<long> sleep_count{0};
std::atomic<long> sleep_total_us{0};
std::atomic<long> sleep_1ms{0};
std::atomic<long> sleep_100ms{0};
std::atomic<long> sleep_other{0};

using test_support::le16;

}  // namespace

void SleepCounter::hook(unsigned microseconds) {
    sleep_count.fetch_add(1);
    sleep_total_us.fetch_add(microseconds);
    // Only 1 ms and 100 ms sleeps have counters of their own; every other length lands in
    // sleep_other, so count_of(500) answers the count of all such sleeps, not only those of 500
    // microseconds.
    if (microseconds == 1000)
        sleep_1ms.fetch_add(1);
    else if (microseconds == 100000)
        sleep_100ms.fetch_add(1);
    else
        sleep_other.fetch_add(1);
}

void SleepCounter::install() {
    // Zeroing before installing starts each fixture from fresh counts.
    reset();
    morvane::set_sleep_hook(&SleepCounter::hook);
}

void SleepCounter::uninstall() {
    morvane::set_sleep_hook(nullptr);
}

void SleepCounter::reset() {
    sleep_count = 0;
    sleep_total_us = 0;
    sleep_1ms = 0;
    sleep_100ms = 0;
    sleep_other = 0;
}

long SleepCounter::count() {
    return sleep_count.load();
}
long SleepCounter::total_us() {
    return sleep_total_us.load();
}

long SleepCounter::count_of(unsigned microseconds) {
    if (microseconds == 1000)
        return sleep_1ms.load();
    if (microseconds == 100000)
        return sleep_100ms.load();
    return sleep_other.load();
}

bool mark_open(morvane_device *device) {
    if (device == nullptr)
        return false;
    device->open = 1;

    // The first byte names the report to read, 100 for display information; any answer but 1 fails
    // the mark.
    uint8_t info[10] = {100};
    if (morvane_hid_get_feature_report(device, info, sizeof info) != 1)
        return false;
    morvane_hid_feature_display_info &d = device->display_info;
    d.report_id = info[0];
    // Width and height are little-endian 16-bit values at bytes 1-2 and 3-4.
    d.width = le16(info, 1);
    d.height = le16(info, 3);
    d.color_depth = info[5];
    d.text_width = info[6];
    d.text_height = info[7];
    d.region_count = info[8];
    d.max_caption_length = info[9];

    // Report 22 holds three kernel version bytes at 1 to 3, three firmware bytes at 4 to 6 and a
    // 16-bit signature at 7.
    uint8_t version[9] = {22};
    if (morvane_hid_get_feature_report(device, version, sizeof version) != 1)
        return false;
    morvane_hid_feature_version &v = device->version_info;
    v.report_id = version[0];
    for (int i = 0; i < 3; ++i) {
        v.kernel_version[i] = version[1 + i];
        v.firmware_version[i] = version[4 + i];
    }
    v.asic_signature = le16(version, 7);
    return true;
}

void SimFixture::SetUp() {
    SleepCounter::install();
    morvane_init();
    morvane_add_device_driver(driver());
    // initialized records whether driver_init answered nonzero.
    driver()->initialized = driver()->driver_init() != 0 ? 1 : 0;
    log.start(MORVANE_DEBUG_LEVEL_FINE);

    std::shared_ptr<SimPad> first;
    device = attach_pad(profile(), open_at_setup(), &first);
    pad = first;
    ASSERT_NE(device, nullptr) << "the simulated pad was not listed";
    // Counters and log are cleared again after the setup's own traffic, so a test sees only its
    // own sleeps and records.
    SleepCounter::reset();
    log.clear();
}

morvane_device *SimFixture::list_record_of(const std::shared_ptr<SimPad> &wanted) {
    morvane_device *head = nullptr;
    // A list is kept for TearDown only when listing succeeded with a record; the pad's record is
    // found by comparing pad_of with the pad.
    if (driver()->list_devices(driver(), &head) != 1 || head == nullptr)
        return nullptr;
    lists_.push_back(head);
    for (morvane_device *record = head; record != nullptr; record = record->next)
        if (pad_of(record) == wanted.get())
            return record;
    return nullptr;
}

morvane_device *SimFixture::attach_pad(const Profile &profile, bool open,
                                       std::shared_ptr<SimPad> *attached) {
    std::shared_ptr<SimPad> new_pad = sim::attach(profile);
    pads_.push_back(new_pad);
    if (attached != nullptr)
        *attached = new_pad;
    morvane_device *record = list_record_of(new_pad);
    // mark_open replaces the library's open when the fixture asks for no region table; a failure
    // reports the pad's last refusal.
    if (record != nullptr && open && open_without_region_table()) {
        EXPECT_TRUE(mark_open(record)) << new_pad->last_failure();
    } else if (record != nullptr && open) {
        EXPECT_EQ(morvane_open_device(record), MORVANE_CODE_SUCCESS)
            << new_pad->last_failure() << morvane_get_last_error();
    }
    // Clearing after the open hides listing and open traffic from the test.
    new_pad->clear_log();
    return record;
}

void SimFixture::TearDown() {
    // GoogleTest builds the message only when the expectation fails, so front() is called only on
    // a list that is not empty.
    if (!violations_allowed_) {
        for (const auto &attached : pads_)
            EXPECT_TRUE(attached->violations().empty())
                << "protocol violation on " << attached->profile().path << ": "
                << attached->violations().front();
    }
    // Freeing a list closes its open records first.
    for (morvane_device *head : lists_) morvane_free_device_list(head);
    lists_.clear();
    // device pointed into a freed list, so it is cleared.
    device = nullptr;
    log.stop();
    morvane_destroy();
    detach_all();
    pads_.clear();
    pad.reset();
    SleepCounter::uninstall();
}

}  // namespace morvane::sim
