// One-poll reads of a hidraw pad: time-out, delivery, failure, wake-up.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "drivers/linux/real_driver.h"
#include "hidraw/hidraw_fixture.h"
#include "sim/sim_legacy_regions.h"
#include "support/slowdown.h"

namespace morvane::hidraw {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Builds an input report: the id, a contact flag, then x and y, each little-endian in two bytes.
// For example, x = 1200 = 0x04B0 gives 0xB0 then 0x04. Only id 2 carries a seventh byte, the
// region.
std::vector<uint8_t> coordinate(uint8_t id, bool down, uint16_t x, uint16_t y, uint8_t region = 0) {
    std::vector<uint8_t> report = {id,
                                   static_cast<uint8_t>(down ? 1 : 0),
                                   static_cast<uint8_t>(x & 0xFF),
                                   static_cast<uint8_t>(x >> 8),
                                   static_cast<uint8_t>(y & 0xFF),
                                   static_cast<uint8_t>(y >> 8)};
    if (id == 2)
        report.push_back(region);
    return report;
}

// The system call a thread is blocked in (from /proc), or -1.
long blocked_syscall(pid_t thread) {
    // The file begins with the number of the system call the thread is blocked in. If the file
    // cannot be opened, the extraction does nothing and number stays -1.
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    file >> number;
    return number;
}

// The kernel reports its own system call numbers: under qemu-user on an
// x86-64 kernel (the i386 build's tests) those of x86-64, not the program's.
bool is_poll(long number) {
#if defined(MORVANE_TESTS_EMULATED_ON_X86_64)
    constexpr long kHostPoll = 7, kHostPpoll = 271;
    if (number == kHostPoll || number == kHostPpoll)
        return true;
#endif
    // Otherwise the kernel's numbers are this build's own.
    return number == SYS_poll || number == SYS_ppoll;
}

// Each test starts with an open pad whose reports go to record_input, the fixture's recording
// callback.
class ReadTest : public HidrawTest {
  protected:
    void SetUp() override {
        HidrawTest::SetUp();
        node_ = &attach();
        device_ = open(*node_);
        ASSERT_NE(device_, nullptr);
        morvane_register_input_callback(device_, record_input);
    }

    // Reads until `count` reports arrived or `reads` polls were made.
    void read_reports(size_t count, int reads = 50) {
        // Stops as soon as enough reports arrived or the polls run out. Each read is one poll and
        // must succeed, so a failing read ends the test through the assertion.
        while (received().inputs().size() < count && reads-- > 0)
            ASSERT_EQ(morvane_device_read(device_), MORVANE_CODE_SUCCESS)
                << morvane_get_last_error();
    }

    SimNode *node_ = nullptr;
    morvane_device *device_ = nullptr;
};

// With nothing queued, a read waits the full default second and still returns success, calls no
// callback and leaves the device open. The 950 ms floor allows for timer rounding.
TEST_F(ReadTest, NothingPendingReturnsOneAfterAboutASecondWithoutACallback) {
    const auto start = steady_clock::now();
    EXPECT_EQ(morvane_device_read(device_), MORVANE_CODE_SUCCESS);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(950));
    // About a second: a busy machine may add to it, never much.
    EXPECT_LT(waited, milliseconds(1000) + morvane::testing::patience(milliseconds(1000)));
    EXPECT_TRUE(received().inputs().empty());
    EXPECT_EQ(device_->open, 1);
}

TEST_F(ReadTest, TheTestHookOnlyShortensTheWait) {
    // The hook clamps its argument: values up to 1000 are taken as given, larger ones become 1000
    // (60000 reads back as 1000), and negative ones become 0.
    real::set_read_wait_ms_for_tests(20);
    EXPECT_EQ(real::read_wait_ms(), 20);
    real::set_read_wait_ms_for_tests(60000);
    EXPECT_EQ(real::read_wait_ms(), 1000);
    real::set_read_wait_ms_for_tests(-5);
    EXPECT_EQ(real::read_wait_ms(), 0);
}

TEST_F(ReadTest, PenAndButtonReportsReachTheCallbacks) {
    // A 100 ms wait keeps reads that find nothing short.
    real::set_read_wait_ms_for_tests(100);
    // Id 1 arrives as a pen report. Id 2 reports are translated by region, as the expected ids
    // show: a press in the signing region stays id 2, a press in the OK region arrives as 250, and
    // the lift there arrives as 253.
    node_->pad().push_input(coordinate(1, true, 1200, 300));
    node_->pad().push_input(coordinate(2, true, 1300, 310, sim::kSigningRegion));
    node_->pad().push_input(coordinate(2, true, 1000, 1100, sim::kOkRegion));
    node_->pad().push_input(coordinate(2, false, 1000, 1100, sim::kOkRegion));

    read_reports(4);

    const auto inputs = received().inputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].report_id, 1);
    EXPECT_EQ(inputs[0].x, 1200);
    EXPECT_EQ(inputs[0].y, 300);
    EXPECT_EQ(inputs[1].report_id, 2);
    EXPECT_EQ(inputs[1].region, sim::kSigningRegion);
    EXPECT_EQ(inputs[2].report_id, 250);  // button down
    EXPECT_EQ(inputs[2].region, sim::kOkRegion);
    EXPECT_EQ(inputs[3].report_id, 253);  // button press
    EXPECT_EQ(inputs[3].x, 1000);
    EXPECT_EQ(inputs[3].region, sim::kOkRegion);
}

TEST_F(ReadTest, ReportsBeyondTheNodesQueueWaitInThePadAndArriveInOrder) {
    real::set_read_wait_ms_for_tests(100);
    constexpr uint16_t kReports = 200;
    // Two hundred pen reports with x running from 0 to 199, so their order can be checked after
    // delivery.
    for (uint16_t i = 0; i < kReports; ++i) node_->pad().push_input(coordinate(1, true, i, 0));
    // The node holds 64 reports, as the kernel's queue of a hidraw reader.
    ASSERT_TRUE(eventually([&] { return node_->inputs_delivered() == 64; }));

    // Allows 50 polls beyond one per report, for reads that time out before the pad refills the
    // node.
    read_reports(kReports, kReports + 50);

    const auto inputs = received().inputs();
    ASSERT_EQ(inputs.size(), kReports);
    for (uint16_t i = 0; i < kReports; ++i) EXPECT_EQ(inputs[i].x, i);
}

TEST_F(ReadTest, AnUnknownReportReachesNoCallbackAndTheReadStillSucceeds) {
    real::set_read_wait_ms_for_tests(100);
    // Id 7 is no known input report, so the read still succeeds but sets the last error.
    node_->pad().push_input({7, 1, 2, 3});
    // Waits until the node holds the report, so the single read is sure to find it.
    ASSERT_TRUE(eventually([&] { return node_->inputs_delivered() == 1; }));
    EXPECT_EQ(morvane_device_read(device_), MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(received().inputs().empty());
    EXPECT_STREQ(morvane_get_last_error(), "Unknown input report in buffer.");
}

TEST_F(ReadTest, AFailedReadClosesTheDevice) {
    // After unplug the read fails with EIO (5), and the failure closes the device, so the next
    // read is refused before any poll.
    testbed->unplug(*node_);

    EXPECT_EQ(morvane_device_read(device_), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem reading from the device (5): Input/output error\n");
    EXPECT_EQ(device_->open, 0);
    EXPECT_EQ(morvane_device_read(device_), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is not open.\n");
}

TEST_F(ReadTest, CloseFromAnotherThreadWakesABlockedReadAtOnce) {
    std::atomic<pid_t> reader{0};
    std::atomic<int> result{-1};
    steady_clock::time_point returned;
    // The reader publishes its kernel thread id so the test can watch, through /proc, until the
    // thread is really blocked in poll. Close is called only then, so the wake-up is measured from
    // a real blocked wait.
    std::thread thread([&] {
        reader = static_cast<pid_t>(syscall(SYS_gettid));
        result = morvane_device_read(device_);
        returned = steady_clock::now();
    });
    ASSERT_TRUE(eventually([&] { return reader != 0 && is_poll(blocked_syscall(reader)); }));
    const auto closing = steady_clock::now();
    EXPECT_EQ(morvane_close_device(device_), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    thread.join();

    EXPECT_EQ(result, MORVANE_CODE_SUCCESS);
    // The read must return within the fixture's at_once bound after close began, and it still
    // counts as success with no input.
    EXPECT_LT(returned - closing, at_once());
    EXPECT_EQ(device_->open, 0);
    EXPECT_TRUE(received().inputs().empty());
}

TEST_F(ReadTest, AnUnplugNoticeMakesTheWokenReaderCloseTheDevice) {
    std::atomic<int> result{-1};
    // The reader starts on its own thread and the notice is sent at once, with no wait for the
    // reader to block.
    std::thread thread([&] { result = morvane_device_read(device_); });
    morvane_handle_device_unplug(node_->path().c_str());
    thread.join();
    // Whether the notice came before or during the wait, the reader closed.
    EXPECT_EQ(result, MORVANE_CODE_SUCCESS);
    EXPECT_EQ(device_->open, 0);
}

}  // namespace
}  // namespace morvane::hidraw
