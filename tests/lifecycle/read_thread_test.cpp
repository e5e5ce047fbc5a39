// The read-until-done thread of a record ends when the record is closed or
// freed; freeing a chain closes a record that is still open first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// A driver whose read blocks until the test opens the gate.
std::mutex gate_mutex;
std::condition_variable gate_changed;
bool gate_open = false;
bool read_entered = false;
bool freed = false;

morvane_error_code gated_read(morvane_device *) {
    note("read entered");
    std::unique_lock lock(gate_mutex);
    read_entered = true;
    gate_changed.notify_all();
    gate_changed.wait(lock, [] { return gate_open; });
    note("read left");
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code gated_free(morvane_device *device) {
    note("free");
    std::free(device);
    std::lock_guard lock(gate_mutex);
    freed = true;
    gate_changed.notify_all();
    return MORVANE_CODE_SUCCESS;
}

morvane_device_driver gated_table = {
    nullptr,     nullptr,     loop_fail, loop_close, nullptr, gated_read, loop_report,
    loop_report, loop_report, nullptr,   nullptr,    nullptr, 0,          nullptr,
    nullptr,     gated_free,  nullptr,   nullptr,    nullptr,
};

morvane_device *open_by_hand(morvane_device_driver *driver = &loop_table) {
    auto *record = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    record->driver = driver;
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

// A record closed while its thread is inside a read is freed only after that
// read returned and the thread ended, whatever driver listed it.
TEST_F(ReadThread, FreeingAClosedRecordWaitsForItsThread) {
    gate_open = read_entered = freed = false;
    morvane_device *record = open_by_hand(&gated_table);
    morvane_device_read_until_done(record);
    {
        std::unique_lock lock(gate_mutex);
        gate_changed.wait(lock, [] { return read_entered; });
    }
    ASSERT_EQ(morvane_close_device(record), MORVANE_CODE_SUCCESS);
    // Opens the gate once the record is freed, or after a while when the
    // free (rightly) waits for the read.
    std::thread opener([] {
        std::unique_lock lock(gate_mutex);
        gate_changed.wait_for(lock, std::chrono::milliseconds(200), [] { return freed; });
        gate_open = true;
        gate_changed.notify_all();
    });
    morvane_free_device_list(record);
    opener.join();
    EXPECT_EQ(events, (std::vector<std::string>{"read entered", "close", "read left", "free"}));
}

}  // namespace
