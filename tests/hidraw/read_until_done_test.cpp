// Reading on a library thread, and what the hot-plug thread reports.
#include <algorithm>
#include <atomic>
#include <chrono>

#include <gmock/gmock.h>

#include "device/device_open_flag.h"
#include "drivers/linux/real_driver.h"
#include "hidraw/hidraw_fixture.h"
#include "hidraw/udev_counting.h"
#include "sim/sim_legacy_regions.h"

namespace morvane::hidraw {
namespace {

using morvane::device_is_open;
using ::testing::Contains;
using ::testing::HasSubstr;

// Each test starts from an open pad with a 200 ms read wait and the recording callback. The thread
// count is noted so a loop's thread can be seen coming and going.
class ReadUntilDoneTest : public HidrawTest {
  protected:
    void SetUp() override {
        HidrawTest::SetUp();
        real::set_read_wait_ms_for_tests(200);
        node_ = &attach();
        device_ = open(*node_);
        ASSERT_NE(device_, nullptr);
        morvane_register_input_callback(device_, record_input);
        threads_before_ = thread_count();
    }

    // The kernel drops a joined thread from /proc/self/task a moment after
    // pthread_join returned, so even a joined loop is waited for here.
    bool loop_ended() {
        // Waits until the thread count is back at the value taken in SetUp.
        return eventually([&] { return thread_count() == threads_before_; });
    }

    SimNode *node_ = nullptr;
    morvane_device *device_ = nullptr;
    int threads_before_ = 0;
};

TEST_F(ReadUntilDoneTest, DeliversOnItsThreadUntilReadDoneClosesAndJoins) {
    // Starts a reading thread whose id is stored in the record. read_done must close the device,
    // join the thread and reset the id to the zero value.
    morvane_device_read_until_done(device_);
    EXPECT_NE(device_->parameters.readUntilDoneThread, pthread_t{});
    node_->pad().push_input(pen(10, 20));
    ASSERT_TRUE(received().wait_for([](const Received &r) { return r.inputs().size() == 1; }));

    morvane_device_read_done(device_);

    EXPECT_EQ(device_->open, 0);
    EXPECT_EQ(device_->parameters.readUntilDoneThread, pthread_t{});
    EXPECT_TRUE(loop_ended());
    // Both the start of the thread and the wait for it are logged at info level.
    const auto info = log.messages(MORVANE_DEBUG_LEVEL_INFO);
    EXPECT_THAT(info, Contains(HasSubstr("Successfully created read thread: device: 0x")));
    EXPECT_THAT(info, Contains(HasSubstr("Waiting for reading thread to close: device: 0x")));
}

TEST_F(ReadUntilDoneTest, UnplugEndsTheLoopAndTheHotplugThreadReportsTheRemoval) {
    // Unplugging makes the loop's read fail with EIO. That closes the device and ends the loop by
    // itself, while the hot-plug thread reports a removal carrying the node's path.
    morvane_register_hotplug_callback(record_hotplug);
    morvane_device_read_until_done(device_);
    node_->pad().push_input(pen(10, 20));
    ASSERT_TRUE(received().wait_for([](const Received &r) { return r.inputs().size() == 1; }));

    testbed->unplug(*node_);

    // The hot-plug thread may hand on the fixture's own attach after the
    // callback was registered, so the removal is looked for, not taken first.
    auto removal = [](const Received &r) {
        const auto events = r.hotplugs();
        return std::find_if(events.begin(), events.end(), [](const ReceivedHotplug &e) {
                   return e.type == MORVANE_HOTPLUG_DETACHED;
               }) != events.end();
    };
    ASSERT_TRUE(received().wait_for(removal));
    // Every event seen, attach or removal, must carry the one node's path.
    for (const ReceivedHotplug &event : received().hotplugs())
        EXPECT_EQ(event.path, "/dev/hidraw0");
    ASSERT_TRUE(eventually([&] { return !device_is_open(device_); }));
    ASSERT_TRUE(loop_ended());
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem reading from the device (5): Input/output error\n");
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_INFO),
                Contains("Detected hotplug event: path: /dev/hidraw0, type: remove, "
                         "subsystem: hidraw"));

    morvane_device_read_done(device_);  // the device is closed already: nothing more to close
    // read_done leaves the last error from the failed read unchanged and clears the thread id.
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem reading from the device (5): Input/output error\n");
    EXPECT_EQ(device_->parameters.readUntilDoneThread, pthread_t{});
}

TEST_F(ReadUntilDoneTest, ASecondStartWhileTheThreadRunsIsRefused) {
    // The second start is refused with an error, keeps the first thread's id and adds no thread,
    // so the count stays one above the baseline.
    morvane_device_read_until_done(device_);
    const pthread_t first = device_->parameters.readUntilDoneThread;
    morvane_device_read_until_done(device_);
    EXPECT_STREQ(morvane_get_last_error(), "A read thread is already running for this device.");
    EXPECT_TRUE(pthread_equal(device_->parameters.readUntilDoneThread, first));
    EXPECT_EQ(thread_count(), threads_before_ + 1);
    morvane_device_read_done(device_);
    EXPECT_TRUE(loop_ended());
}

// Set by the callback only after read_done returned, so a non-null value shows read_done came back
// when called on the reading thread itself.
std::atomic<morvane_device *> closing_device{nullptr};
void read_done_from_callback(morvane_device *device, morvane_input_report *, uint8_t, uint8_t *,
                             uint32_t) {
    // Runs on the loop's own thread, where joining would wait on this very thread, so read_done
    // must return here instead.
    morvane_device_read_done(device);
    closing_device = device;
}

TEST_F(ReadUntilDoneTest, ReadDoneFromAnInputCallbackDetachesInsteadOfJoiningItself) {
    closing_device = nullptr;
    morvane_register_input_callback(device_, read_done_from_callback);
    morvane_device_read_until_done(device_);
    node_->pad().push_input(pen(10, 20));

    // loop_ended shows the thread exited, and closing_device shows read_done returned inside the
    // callback.
    ASSERT_TRUE(loop_ended());
    EXPECT_EQ(closing_device.load(), device_);
    EXPECT_FALSE(device_is_open(device_));
}

TEST_F(ReadUntilDoneTest, AQuickCloseAndReopenDoesNotReviveTheOldLoop) {
    // Close and reopen happen while the first loop may still be in its wait. The old loop must end
    // rather than go on reading from the reopened device.
    morvane_device_read_until_done(device_);
    ASSERT_EQ(morvane_close_device(device_), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(device_), MORVANE_CODE_SUCCESS) << morvane_get_last_error();

    ASSERT_TRUE(loop_ended());

    // The old loop ended by itself; a new start reaps it and runs.
    morvane_device_read_until_done(device_);
    // Exactly one reading thread is running again; the old one no longer counts.
    EXPECT_EQ(thread_count(), threads_before_ + 1);
    morvane_register_input_callback(device_, record_input);
    node_->pad().push_input(pen(30, 40));
    EXPECT_TRUE(received().wait_for([](const Received &r) { return r.inputs().size() == 1; }));
    morvane_device_read_done(device_);
    EXPECT_TRUE(loop_ended());
}

TEST_F(ReadUntilDoneTest, ReadDoneWithoutAThreadDoesNothing) {
    // Without a started thread, read_done leaves the device open and logs no wait.
    morvane_device_read_done(device_);
    EXPECT_EQ(device_->open, 1);
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_INFO),
                ::testing::Not(Contains(HasSubstr("Waiting for reading thread"))));
}

class HotplugTest : public HidrawTest {};

// Every hidraw node that comes is reported attached, in attach order, whatever its vendor: the
// second node has another vendor yet is reported too.
TEST_F(HotplugTest, EveryHidrawNodeThatComesIsReportedAttached) {
    morvane_register_hotplug_callback(record_hotplug);
    sim::Profile other = sim::Profile::default_pad();
    other.vendor_id = 0x046d;
    attach();
    attach(other);

    ASSERT_TRUE(received().wait_for([](const Received &r) { return r.hotplugs().size() == 2; }));
    const auto events = received().hotplugs();
    EXPECT_EQ(events[0].type, MORVANE_HOTPLUG_ATTACHED);
    EXPECT_EQ(events[0].path, "/dev/hidraw0");
    EXPECT_EQ(events[1].type, MORVANE_HOTPLUG_ATTACHED);
    EXPECT_EQ(events[1].path, "/dev/hidraw1");
    EXPECT_THAT(
        log.messages(MORVANE_DEBUG_LEVEL_INFO),
        Contains("Detected hotplug event: path: /dev/hidraw0, type: add, subsystem: hidraw"));
}

TEST_F(HotplugTest, DestroyStopsTheThreadAtOnceAndReleasesTheMonitor) {
    // Destroy must stop the hot-plug thread within at_once, after which waiting on it returns at
    // once. Destroy must also release the thread's udev monitor and context and the callback list.
    EXPECT_EQ(morvane_real_thread_running(), 1);
    const auto start = std::chrono::steady_clock::now();
    morvane_destroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, at_once());
    EXPECT_EQ(morvane_real_thread_running(), 0);
    morvane_real_thread_wait();  // returns: the thread has ended
    EXPECT_EQ(udev_counts().monitors, 0);
    EXPECT_EQ(udev_counts().contexts, 0);
    EXPECT_EQ(morvane_get_device_callbacks(), nullptr);
    morvane_init();  // for TearDown
}

TEST_F(HotplugTest, ASecondInitStartsNothingNew) {
    // A second init must create no monitor, keep the same callback list, and leave the thread and
    // the driver as they were.
    const int made = udev_counts().monitors_made;
    morvane_list *callbacks = morvane_get_device_callbacks();
    morvane_init();
    EXPECT_EQ(udev_counts().monitors_made, made);
    EXPECT_EQ(morvane_get_device_callbacks(), callbacks);
    EXPECT_EQ(morvane_real_thread_running(), 1);
    EXPECT_EQ(morvane_real_driver.initialized, 1);
}

TEST_F(HotplugTest, WithoutAMonitorThereIsNoThreadButTheDriverWorks) {
    // With udev monitors refused during init, the driver still initialises and lists devices but
    // starts no hot-plug thread, so destroy has no thread to wait for.
    morvane_destroy();
    refuse_udev_monitors(true);
    morvane_init();
    // The refusal is lifted right after init, so only that one init is affected.
    refuse_udev_monitors(false);

    EXPECT_EQ(morvane_real_driver.initialized, 1);
    EXPECT_EQ(morvane_real_thread_running(), 0);
    EXPECT_EQ(real::hotplug_threads_for_tests(), 0);
    EXPECT_NE(morvane_get_device_callbacks(), nullptr);
    attach();
    EXPECT_EQ(list().size(), 1u);
    const auto start = std::chrono::steady_clock::now();
    morvane_destroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, at_once());
    morvane_init();  // for TearDown
}

}  // namespace
}  // namespace morvane::hidraw
