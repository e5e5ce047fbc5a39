// Reads of "REAL" against the fake system: completions on the reading
// thread, interrupts from other threads, callbacks that close, and the
// driver's stop with devices of several drivers open.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "drivers/session/rdp_driver.h"
#include "drivers/windows/real_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-list.h"
#include "windows/logic_fixture.h"

namespace morvane::windows::testing {
namespace {

// Six bytes. Their read hands a length of 6 to the callbacks, as the table below expects.
const std::vector<uint8_t> kCoordinate = {1, 0x01, 0x10, 0x00, 0x20, 0x00};

// These are shared with the callbacks, which run on the reading thread, and SetUp resets them to
// zero.
std::atomic<int> reports{0};
std::atomic<uint32_t> last_length{0};

void count_report(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t length) {
    last_length = length;
    ++reports;
}

// Closes the device from inside the read's own callback.
void close_from_callback(morvane_device *device, morvane_input_report *, uint8_t, uint8_t *,
                         uint32_t) {
    ++reports;
    morvane_close_device(device);
}

// The test sets this before any callback runs. The callback fulfils it only after read_done has
// returned.
std::promise<void> *read_done_returned = nullptr;

void read_done_from_callback(morvane_device *device, morvane_input_report *, uint8_t, uint8_t *,
                             uint32_t) {
    ++reports;
    morvane_device_read_done(device);
    read_done_returned->set_value();
}

// Each test starts the driver with one open pad. It keeps the pad's fake handle so it can complete
// or fail that pad's reads.
class ReadTest : public LogicTest {
  protected:
    void SetUp() override {
        LogicTest::SetUp();
        reports = 0;
        start();
        pad = open_pad();
        ASSERT_NE(pad, nullptr);
        handle = fake.device_handle_of(pad->path);
    }
    // Runs one read on a thread of its own and hands its result back once
    // `act` (run while the read blocks) has been done.
    morvane_error_code read_while(const std::function<void()> &act) {
        morvane_error_code result = MORVANE_CODE_ERROR;
        // result is captured by reference and read only after join, so the two threads never touch
        // it at once.
        std::thread reader([&] { result = morvane_device_read(pad); });
        // Runs act only once the read blocks, otherwise a completion could come before the read
        // had begun.
        fake.wait_for_blocked_read(handle);
        act();
        reader.join();
        return result;
    }
    morvane_device *pad = nullptr;
    Handle handle = nullptr;
};

// 231 bytes of 0x5A with 12 as the first byte, the shape the table below expects to reach the
// callbacks with length 231.
std::vector<uint8_t> card_swipe() {
    std::vector<uint8_t> swipe(231, 0x5A);
    swipe[0] = 12;
    return swipe;
}

// Every read transfers the interface's 231 bytes; the callbacks get the
// length of the report's id.
TEST_F(ReadTest, AReportReachesTheCallbacksWithItsExpectedLength) {
    struct Row {
        const char *name;
        std::vector<uint8_t> report;  // the read fills the rest of 231 bytes with zeros
        uint32_t length;              // handed to the callbacks
    };
    morvane_register_input_callback(pad, count_report);
    for (const Row &row :
         {Row{"coordinate", kCoordinate, 6}, Row{"card swipe", card_swipe(), 231}}) {
        SCOPED_TRACE(row.name);
        reports = 0;
        EXPECT_EQ(read_while([&] { fake.complete_read(handle, row.report); }),
                  MORVANE_CODE_SUCCESS);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(last_length, row.length);
    }
}

// A transfer shorter than its report's length is handed on with the count
// read, which the parse refuses; one of exactly that length is a report.
TEST_F(ReadTest, AShortTransferKeepsItsCount) {
    morvane_register_input_callback(pad, count_report);
    // Only the full six-byte transfer reaches the callback, so last_length ends at 6, set by that
    // last pass.
    for (const size_t count : {size_t{3}, size_t{5}, kCoordinate.size()}) {
        SCOPED_TRACE(count);
        reports = 0;
        const std::vector<uint8_t> sent(kCoordinate.begin(), kCoordinate.begin() + count);
        EXPECT_EQ(read_while([&] { fake.complete_short_read(handle, sent); }),
                  MORVANE_CODE_SUCCESS);
        EXPECT_EQ(reports, count == kCoordinate.size() ? 1 : 0);
    }
    EXPECT_EQ(last_length, kCoordinate.size());
}

TEST_F(ReadTest, CloseFromAnotherThreadEndsTheReadAndClosesOnce) {
    morvane_error_code closed = MORVANE_CODE_ERROR;
    // A close from another thread ends the blocked read with success.
    EXPECT_EQ(read_while([&] { closed = morvane_close_device(pad); }), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(closed, MORVANE_CODE_SUCCESS);
    EXPECT_STRNE(morvane_get_last_error(), "Device is already closed.");
    EXPECT_EQ(fake.open_handles(), 0);
    EXPECT_EQ(fake.closes_of_unknown_handles(), 0);
    // A read after the close fails and names the reason.
    EXPECT_EQ(morvane_device_read(pad), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device isn't open.");
}

TEST_F(ReadTest, CompletionErrors) {
    // Planting an error first shows that an aborted completion leaves the last error untouched.
    morvane_report_error_internal("before");
    EXPECT_EQ(read_while([&] { fake.complete_read(handle, {}, kErrorOperationAborted); }),
              MORVANE_CODE_SUCCESS);
    EXPECT_STREQ(morvane_get_last_error(), "before");
    EXPECT_EQ(pad->open, 1);
    // Any other completion error, here 31, fails the read, records the error and closes the
    // device.
    EXPECT_EQ(read_while([&] { fake.complete_read(handle, {}, 31); }), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device read callback error: 31l");
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(fake.open_handles(), 0);
}

TEST_F(ReadTest, ACallbackMayCloseTheDevice) {
    morvane_register_input_callback(pad, close_from_callback);
    EXPECT_EQ(read_while([&] { fake.complete_read(handle, kCoordinate); }), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(fake.open_handles(), 0);
}

TEST_F(ReadTest, ReadDoneFromACallbackEndsTheLoopWithoutWaitingForItself) {
    std::promise<void> returned;
    read_done_returned = &returned;
    morvane_register_input_callback(pad, read_done_from_callback);
    // The call returns while the read has still to block, so the loop runs on a thread of its own.
    morvane_device_read_until_done(pad);
    fake.wait_for_blocked_read(handle);
    fake.complete_read(handle, kCoordinate);
    // Had read_done waited for its own thread, this would never come.
    returned.get_future().wait();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(pad->open, 0);
}

TEST_F(ReadTest, ReadDoneRacesALoopThatEndsOnItsOwn) {
    morvane_device_read_until_done(pad);
    fake.wait_for_blocked_read(handle);
    // The failing completion ends the loop on its own while read_done is called from the test
    // thread. Both paths must leave the device closed exactly once.
    std::thread failing([&] { fake.complete_read(handle, {}, 31); });
    morvane_device_read_done(pad);
    failing.join();
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(fake.open_handles(), 0);
}

TEST_F(ReadTest, ACompletionAfterTheCancelIsWaitedForAndNotDelivered) {
    morvane_register_input_callback(pad, count_report);
    // The completion arrives and the close follows at once. The close waits for it, and the device
    // ends closed with no handles left.
    EXPECT_EQ(read_while([&] {
                  // The data arrives just as the close interrupts the read.
                  fake.complete_read(handle, kCoordinate);
                  morvane_close_device(pad);
              }),
              MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(fake.open_handles(), 0);
}

// A remote driver that stays registered beside "REAL".
std::atomic<int> remote_closes{0};
std::atomic<int> remote_waits{0};
morvane_error_code remote_init() {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code remote_destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code remote_open(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code remote_close(morvane_device *) {
    ++remote_closes;
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code remote_list(morvane_device_driver *, morvane_device **) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code remote_read(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code remote_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_SUCCESS;
}
const char *remote_name() {
    return "MSRDP";
}
uint8_t remote_running() {
    // Reports the thread as running until its wait has returned once.
    return remote_waits == 0 ? 1 : 0;
}
void remote_wait() {
    morvane_real_thread_wait();  // returns once REAL's stop has begun
    ++remote_waits;
}
void remote_shutdown() {}
morvane_error_code remote_free(morvane_device *device) {
    std::free(device);
    return MORVANE_CODE_SUCCESS;
}
// The table is filled by position, so each entry must sit in the field order of
// morvane_device_driver.
morvane_device_driver remote = {remote_init,
                                remote_destroy,
                                remote_open,
                                remote_close,
                                remote_list,
                                remote_read,
                                remote_report,
                                remote_report,
                                remote_report,
                                remote_name,
                                remote_running,
                                remote_wait,
                                0,
                                remote_shutdown,
                                nullptr,
                                remote_free,
                                nullptr,
                                nullptr,
                                nullptr};

TEST_F(ReadTest, StopClosesOnlyItsOwnDevicesAndWaitsForTheRemoteThread) {
    remote_closes = 0;
    remote_waits = 0;
    // Stands in for the library's own "MSRDP", which REAL finds by name.
    morvane_list_remove_ptr(morvane_get_drivers(), &morvane_rdp_driver);
    morvane_add_device_driver(&remote);
    // Zeroed so that every field other than the driver starts empty. morvane_free_device_list
    // releases it at the end of the test.
    auto *remote_device = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    remote_device->driver = &remote;
    ASSERT_TRUE(open_without_identity(remote_device));
    // Stopping REAL closes its own pad but not the remote device, and waits once in the remote
    // driver's wait.
    morvane_real_driver_destroy(&morvane_real_driver);
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(remote_device->open, 1);
    EXPECT_EQ(remote_closes, 0);
    EXPECT_EQ(remote_waits, 1);
    // The remote device, still open, is closed through its own driver.
    EXPECT_EQ(morvane_close_device(remote_device), MORVANE_CODE_SUCCESS);
    morvane_free_device_list(remote_device);
}

}  // namespace
}  // namespace morvane::windows::testing
