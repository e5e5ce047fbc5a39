// "CITRIXVC" against a scripted channel module: start-up, session events,
// the shut-down flush, whole writes and slot calls racing a destroy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "base/sleep_hook.h"
#include "drivers/local_driver.h"
#include "drivers/session/citrix_driver.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-remote-client.h"
#include "support/sim_log_capture.h"
#include "support/slowdown.h"
#include "support/thread_waits.h"
#include "windows/fake_citrix.h"
#include "windows/listing_reply.h"
#include "windows/record_hold.h"
#include "windows/slot_race.h"

namespace morvane::windows::testing {
namespace {

void no_sleep(unsigned) {}

// A generous wait of a native run, stretched by the runner's slowdown factor.
const auto kPatience = ::morvane::testing::patience(std::chrono::seconds(20));

class CitrixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install_port(&port);
        set_sleep_hook(no_sleep);
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
    }
    void TearDown() override {
        if (started_)
            morvane_destroy();
        log.stop();
        morvane_debug_destroy();
        set_sleep_hook(nullptr);
        install_port(nullptr);
    }
    void start() {
        morvane_init();
        started_ = true;
    }
    // The test destroyed the library itself.
    void stopped() { started_ = false; }
    bool active() { return morvane_remote_driver_active(&morvane_citrix_driver) != 0; }

    FakeCitrix citrix;
    CitrixPort port{citrix};
    sim::LogCapture log;

  private:
    bool started_ = false;
};

struct StartCase {
    const char *name;
    bool module = true;
    const char *missing = nullptr;
    bool query_fails = false;
    bool open_fails = false;
    bool starts = false;
    bool session_thread = true;
    const char *text = "";
};

class CitrixStartTest : public CitrixTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CitrixStartTest, StartsOrReportsWhy) {
    const StartCase &c = GetParam();
    if (!c.module)
        port.named_modules.clear();
    if (c.missing != nullptr)
        citrix.missing.insert(c.missing);
    citrix.session_query_fails = c.query_fails;
    citrix.open_fails = c.open_fails;
    start();
    EXPECT_EQ(active(), c.starts);
    EXPECT_EQ(morvane_citrix_thread_running() != 0, c.session_thread);
    if (*c.text != '\0') {
        EXPECT_TRUE(log.contains(c.text)) << c.text;
    }
    if (!c.starts) {
        std::lock_guard lock(citrix.mutex);
        EXPECT_EQ(citrix.buffers_out, 0);  // a failed start keeps no session buffer
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CitrixStartTest,
    ::testing::Values(
        StartCase{.name = "NoModule",
                  .module = false,
                  .session_thread = false,
                  .text = "Error reported: Unable to load Citrix DLL (wfapi.dll)."},
        StartCase{.name = "NoWait",
                  .missing = "WFWaitSystemEvent",
                  .session_thread = false,
                  .text = "Error reported: Unable to find required entry points in Citrix DLL "
                          "(wfapi.dll)."},
        StartCase{.name = "NoChannelQuery", .missing = "WFVirtualChannelQuery", .starts = true},
        StartCase{.name = "OutsideSession",
                  .query_fails = true,
                  .text = "Unable to query for Citrix session information."},
        StartCase{
            .name = "ChannelRefused", .open_fails = true, .text = "Windows reported an error (0)"},
        StartCase{.name = "InSession", .starts = true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CitrixTest, SessionEventsStartAndStopTheDriver) {
    start();
    ASSERT_TRUE(active());
    citrix.wait_until_waiting();

    citrix.raise(citrix::kDisconnectEvent);  // another session's
    EXPECT_TRUE(active());
    EXPECT_TRUE(log.contains("Citrix sesssion just disconnected, but it wasn't our session."));

    citrix.raise(citrix::kConnectEvent);  // while active: nothing
    EXPECT_EQ(citrix.opens, 1);

    {
        std::lock_guard lock(citrix.mutex);
        citrix.channel_alive = false;
    }
    // Both in one event: the disconnect first, then the new start.
    citrix.raise(citrix::kDisconnectEvent | citrix::kConnectEvent);
    EXPECT_TRUE(
        log.contains("Citrix sesssion just disconnected, it was ours, destroying Citrix "
                     "driver."));
    EXPECT_TRUE(log.contains("Citrix sesssion just connected, initializing Citrix driver."));
    EXPECT_TRUE(active());
    EXPECT_EQ(citrix.opens, 2);
    EXPECT_EQ(citrix.open_channels, 1);
}

TEST_F(CitrixTest, WithoutChannelQueryADisconnectIsOurs) {
    citrix.missing.insert("WFVirtualChannelQuery");
    start();
    citrix.wait_until_waiting();
    citrix.raise(citrix::kDisconnectEvent);
    EXPECT_FALSE(active());
    EXPECT_EQ(citrix::running_dispatch(), nullptr);
    EXPECT_EQ(citrix.open_channels, 0);
}

TEST_F(CitrixTest, FiftyConnectDisconnectCyclesLeaveNothingBehind) {
    citrix.session_query_fails = true;
    start();
    ASSERT_FALSE(active());
    citrix.wait_until_waiting();
    {
        std::lock_guard lock(citrix.mutex);
        citrix.session_query_fails = false;
        citrix.write_fails = true;  // no server: the announcing list fails at once
    }
    for (int cycle = 0; cycle < 50; ++cycle) {
        citrix.raise(citrix::kConnectEvent);
        ASSERT_TRUE(active()) << cycle;
        {
            std::lock_guard lock(citrix.mutex);
            citrix.channel_alive = false;
        }
        citrix.raise(citrix::kDisconnectEvent);
        ASSERT_FALSE(active()) << cycle;
    }
    std::lock_guard lock(citrix.mutex);
    EXPECT_EQ(citrix.open_channels, 0);
    EXPECT_EQ(citrix.buffers_out, 0);
}

// A flush sent while the session thread is between its check and its wait
// is lost; the shut-down flushes again until the thread has ended.
TEST_F(CitrixTest, ShutDownOutlastsALostFlush) {
    citrix.hold_next_wait = true;
    start();
    citrix.wait_until_held();
    auto destroyed = std::async(std::launch::async, [] { morvane_destroy(); });
    {
        std::unique_lock lock(citrix.mutex);
        citrix.changed.wait(lock, [&] { return citrix.lost_flushes > 0; });
    }
    citrix.release_hold();
    destroyed.get();
    EXPECT_EQ(morvane_citrix_thread_running(), 0);
    stopped();  // the library is down: nothing left for TearDown to stop
}

// A session event during a shut-down finds the local driver stopped and
// ends the session thread before the shut-down looks for it. The shut-down
// still waits for it, and the next start runs a new thread that follows
// the session.
TEST_F(CitrixTest, AThreadEndedDuringAShutDownIsReplacedByTheNextStart) {
    start();
    ASSERT_TRUE(active());
    citrix.wait_until_waiting();
    port.before_window_close = [&] {
        {
            std::lock_guard lock(citrix.mutex);
            citrix.events.push_back(citrix::kConnectEvent);
            citrix.changed.notify_all();
        }
        while (!log.contains("Citrix session thread exiting")) std::this_thread::yield();
    };
    morvane_destroy();
    stopped();
    EXPECT_EQ(morvane_citrix_thread_running(), 0);

    start();
    ASSERT_EQ(morvane_citrix_thread_running(), 1);
    citrix.wait_until_waiting();
    {
        std::lock_guard lock(citrix.mutex);
        citrix.channel_alive = false;
    }
    citrix.raise(citrix::kDisconnectEvent);
    EXPECT_FALSE(active());
    citrix.raise(citrix::kConnectEvent);
    EXPECT_TRUE(active());
    EXPECT_EQ(citrix.opens, 3);
}

// The session thread's wait as a shut-down reaches it through the driver's
// table: it lets a held session thread end, then waits for it.
void release_then_wait() {
    FakeCitrix::current()->release_thread_exit();
    morvane_citrix_thread_wait();
}

// A session thread that ended by itself during a shut-down has exited by
// the time the shut-down returns: nothing of the library runs on after it
// (a host may unload the library then). The thread holds its end until the
// shut-down comes to wait for it.
TEST_F(CitrixTest, AShutDownReturnsOnlyOnceASessionThreadThatEndedByItselfHasExited) {
    citrix.hold_thread_exit = true;
    start();
    citrix.wait_until_waiting();
    port.before_window_close = [&] {
        {
            std::lock_guard lock(citrix.mutex);
            citrix.events.push_back(citrix::kConnectEvent);
            citrix.changed.notify_all();
        }
        citrix.wait_until_exiting();
    };
    const morvane_driver_thread_wait_func wait =
        std::exchange(morvane_citrix_driver.wait_thread, release_then_wait);
    morvane_destroy();
    morvane_citrix_driver.wait_thread = wait;
    stopped();
    {
        std::lock_guard lock(citrix.mutex);
        EXPECT_EQ(citrix.exited_threads, 1) << "the shut-down returned before its session thread";
    }
    citrix.release_thread_exit();
    citrix.wait_until_exited();  // the fake outlives the thread
}

// A start that comes while the session thread is on its way out (it found
// the local driver stopped) leaves the session a thread: the ending one
// has not yet decided, or the start replaces it. The thread is held at its
// last record, once it has decided to end; meanwhile another thread starts
// the local driver, then this driver. Once that start has returned or
// waits (for the lock the ending thread holds), the thread may go on.
TEST_F(CitrixTest, AStartWhileTheSessionThreadEndsLeavesTheSessionAThread) {
    RecordHold exiting("Citrix session thread exiting");
    ASSERT_EQ(morvane_citrix_driver_init(), MORVANE_CODE_SUCCESS);  // before the library starts
    ASSERT_TRUE(exiting.wait_until_held(kPatience)) << "the first session thread never ended";

    std::atomic<pid_t> starter{0};
    auto started = std::async(std::launch::async, [&] {
        EXPECT_EQ(morvane_real_driver_init(), MORVANE_CODE_SUCCESS);
        starter = ::gettid();
        return morvane_citrix_driver_init();
    });
    const auto until = std::chrono::steady_clock::now() + kPatience;
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < until) {
        settled = started.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                  (starter != 0 && proc::thread_waits(starter));
        std::this_thread::yield();
    }
    exiting.release();
    ASSERT_TRUE(settled) << "the start neither returned nor waited";
    ASSERT_EQ(started.get(), MORVANE_CODE_SUCCESS);

    bool follows = false;
    {
        std::unique_lock lock(citrix.mutex);
        follows = citrix.changed.wait_for(lock, kPatience, [&] { return citrix.waiting; });
    }
    start();  // the library takes the running drivers over, and TearDown stops them
    ASSERT_TRUE(follows) << "no session thread follows the session";
    {
        std::lock_guard lock(citrix.mutex);
        citrix.channel_alive = false;
    }
    citrix.raise(citrix::kDisconnectEvent);
    EXPECT_FALSE(active());
}

TEST_F(CitrixTest, ConcurrentWritesNeverInterleave) {
    citrix.max_chunk = 3;
    start();
    constexpr int kThreads = 4;
    constexpr int kMessages = 50;
    constexpr uint32_t kLength = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            std::vector<uint8_t> message(kLength, static_cast<uint8_t>('a' + t));
            for (int m = 0; m < kMessages; ++m)
                EXPECT_EQ(morvane_citrix_write_channel(message.data(), kLength),
                          MORVANE_CODE_SUCCESS);
        });
    for (auto &w : writers) w.join();
    std::lock_guard lock(citrix.mutex);
    ASSERT_EQ(citrix.written.size(), kThreads * kMessages * kLength);
    for (size_t at = 0; at < citrix.written.size(); at += kLength)
        for (size_t i = 1; i < kLength; ++i)
            ASSERT_EQ(citrix.written[at + i], citrix.written[at]) << at + i;
}

TEST_F(CitrixTest, AFailedWriteFailsTheMessage) {
    start();
    citrix.write_fails = true;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(morvane_citrix_write_channel(bytes, 4), MORVANE_CODE_ERROR);
}

// Listed devices belong to the driver's own table, whatever table the
// caller passed.
TEST_F(CitrixTest, ListedDevicesBelongToTheDriver) {
    citrix.answer_listings = false;
    start();
    auto listed = std::async(std::launch::async, [] {
        morvane_device *devices = nullptr;
        EXPECT_EQ(morvane_citrix_driver.list_devices(nullptr, &devices), MORVANE_CODE_SUCCESS);
        return devices;
    });
    while (citrix.written_size() < 5) std::this_thread::yield();
    {
        std::lock_guard lock(citrix.mutex);
        ASSERT_EQ(citrix.written[0], 1);  // the device list request
        citrix.incoming.push_back(one_pad_listing(&citrix.written[1]));
        citrix.changed.notify_all();
    }
    morvane_device *devices = listed.get();
    ASSERT_NE(devices, nullptr);
    EXPECT_STREQ(devices->path, "1");
    ASSERT_EQ(devices->driver, &morvane_citrix_driver);
    morvane_free_device_list(devices);
}

TEST_F(CitrixTest, SlotCallsRacingADisconnectEndAndLaterOnesSendNothing) {
    start();
    citrix.wait_until_waiting();
    run_slot_race({.driver = &morvane_citrix_driver,
                   .written = [&] { return citrix.written_size(); },
                   .disconnect =
                       [&] {
                           {
                               std::lock_guard lock(citrix.mutex);
                               citrix.channel_alive = false;
                           }
                           citrix.raise(citrix::kDisconnectEvent);
                       }});
    EXPECT_FALSE(active());
}

}  // namespace
}  // namespace morvane::windows::testing
