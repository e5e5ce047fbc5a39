// The read-until-done thread of a record ends when the record is closed or
// freed; freeing a chain closes a record that is still open first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/input_test_support.h"

namespace {

// A driver whose reads return at once, and which logs its operations.
std::mutex events_mutex;
std::vector<std::string> events;
std::atomic<int> reads{0};

void note(const std::string &event) {
    std::lock_guard guard(events_mutex);
    if (events.empty() || events.back() != event)
        events.push_back(event);  // reads fold
}

morvane_error_code loop_close(morvane_device *) {
    note("close");
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code loop_read(morvane_device *) {
    ++reads;
    note("read");
    std::this_thread::yield();
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code loop_free(morvane_device *device) {
    note("free");
    std::free(device);
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code loop_fail(morvane_device *) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code loop_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_ERROR;
}

morvane_device_driver loop_table = {
    nullptr,     nullptr,     loop_fail, loop_close, nullptr, loop_read, loop_report,
    loop_report, loop_report, nullptr,   nullptr,    nullptr, 0,         nullptr,
    nullptr,     loop_free,   nullptr,   nullptr,    nullptr,
};

morvane_device *open_by_hand() {
    auto *record = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    record->driver = &loop_table;
    morvane::set_device_open(record, true);
    morvane::attachments::begin_open(record);
    return record;
}

void wait_for_reads(int count) {
    while (reads.load() < count) std::this_thread::yield();
}

class ReadThread : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        events.clear();
        reads = 0;
    }
    void TearDown() override { morvane_destroy(); }
};

TEST_F(ReadThread, FreeingTheChainClosesAndEndsTheThreadFirst) {
    morvane_device *record = open_by_hand();
    morvane_device_read_until_done(record);
    wait_for_reads(10);
    morvane_free_device_list(record);
    const int reads_at_free = reads.load();
    std::this_thread::yield();
    EXPECT_EQ(reads.load(), reads_at_free);
    EXPECT_EQ(events, (std::vector<std::string>{"read", "close", "free"}));
}

TEST_F(ReadThread, ReadDoneClosesTheDeviceAndJoins) {
    morvane_device *record = open_by_hand();
    morvane_device_read_until_done(record);
    wait_for_reads(10);
    morvane_device_read_done(record);
    EXPECT_EQ(record->open, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"read", "close"}));
    morvane_free_device_list(record);
    EXPECT_EQ(events, (std::vector<std::string>{"read", "close", "free"}));
}

}  // namespace
