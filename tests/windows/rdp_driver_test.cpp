// "MSRDP" against scripted channel functions and a session window: the
// start order, the choice of functions, session changes, the channel read
// and its shut-down, slot calls racing a destroy, and the watcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/sleep_hook.h"
#include "drivers/session/citrix_driver.h"
#include "drivers/session/rdp_driver.h"
#include "drivers/windows/real_driver.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-input.h"
#include "morvane/morvane-remote-client.h"
#include "support/sim_log_capture.h"
#include "windows/fake_rdp.h"
#include "windows/listing_reply.h"
#include "windows/logic_fixture.h"
#include "windows/slot_race.h"

namespace morvane::windows::testing {
namespace {

// This is the exact message the session window logs when it is told to exit. The shut-down tests
// count it: once when a window was made, and zero times when none was.
constexpr const char *kByeWorld = "RDP Notification Window Recieved Exit Signal (bye world!)";

// This is installed as the sleep hook so the driver's waits return at once during tests.
void no_sleep(unsigned) {}

// Keeps the paths of attached hotplug events behind a mutex, because the callback can run on a
// driver thread while the test reads the list. The function-local statics give a plain function
// pointer somewhere to store its data. Tests call clear() before registering, so paths from an
// earlier test do not count.
struct Announced {
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &paths() {
        static std::vector<std::string> p;
        return p;
    }
    // Other event types are dropped, so only attachments are recorded.
    static void callback(morvane_hotplug_type type, const char *path) {
        if (type != MORVANE_HOTPLUG_ATTACHED)
            return;
        std::lock_guard lock(mutex());
        paths().push_back(path);
    }
    // Returns a copy taken under the lock, so the caller compares it without holding the mutex.
    static std::vector<std::string> taken() {
        std::lock_guard lock(mutex());
        return paths();
    }
    static void clear() {
        std::lock_guard lock(mutex());
        paths().clear();
    }
};

// SetUp installs the fake port with one listed pad and disables sleeps before any driver starts.
// TearDown stops the library first and only then removes the hook and the port, so no driver
// thread is still using the port when it goes.
class RdpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        port.interfaces.push_back(listed_pad());
        install_port(&port);
        set_sleep_hook(no_sleep);
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
    }
    void TearDown() override {
        stop();
        log.stop();
        morvane_debug_destroy();
        set_sleep_hook(nullptr);
        install_port(nullptr);
    }
    // Records that the library was started, so stop() and TearDown destroy it only once.
    void start() {
        morvane_init();
        started_ = true;
    }
    // Calling this twice is harmless: the second call finds started_ false and does nothing.
    void stop() {
        if (started_)
            morvane_destroy();
        started_ = false;
    }
    bool active() { return morvane_remote_driver_active(&morvane_rdp_driver) != 0; }
    // Counts whole messages equal to the text, so a longer line that merely contains it is not
    // counted.
    size_t count(const std::string &text) {
        size_t n = 0;
        for (const std::string &line : log.messages()) n += line == text ? 1 : 0;
        return n;
    }
    // Waits until the pong of a ping has gone out.
    void wait_for_written(size_t size) {
        // Blocks on the fake's condition variable until at least size bytes have been written to
        // the channel, and returns at once if they already have. There is no timeout: if the write
        // never comes, the test hangs.
        std::unique_lock lock(rdp.mutex);
        rdp.changed.wait(lock, [&] { return rdp.written.size() >= size; });
    }

    // Declared before port, because port is built from it and routes the system calls to it.
    FakeRdp rdp;
    RdpPort port{rdp};
    sim::LogCapture log;

  private:
    bool started_ = false;
};

// Describes one row of the start table. By default the query reports the build's pointer size, and
// neither the query nor the open fails.
struct StartCase {
    const char *name;
    bool citrix_active = false;
    const char *module = nullptr;  // loaded in the process
    uint32_t query_size = sizeof(void *);
    bool query_fails = false;
    bool open_fails = false;
    bool opens_channel = true;
    // Whether the second, explicit init should succeed. This also decides whether the driver is
    // active and its thread running.
    bool starts = false;
    const char *error = "";  // the last error
    const char *line = "";   // a log line
};

class RdpStartTest : public RdpTest, public ::testing::WithParamInterface<StartCase> {};

// Each case starts the driver again after a first start that failed.
TEST_P(RdpStartTest, StartsOrReportsWhy) {
    const StartCase &c = GetParam();
    // The open fails on the first start, so morvane_init leaves the driver inactive with no thread
    // running. The row's settings below then apply only to the explicit init.
    rdp.open_fails = true;
    start();
    ASSERT_FALSE(active());
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
    rdp.open_fails = c.open_fails;
    rdp.query_fails = c.query_fails;
    rdp.query_size = c.query_size;
    if (c.module != nullptr)
        port.process_modules.push_back(c.module);
    // Marking the Citrix driver active before the init makes the RDP init refuse to start.
    if (c.citrix_active)
        morvane_remote_driver_set_active(&morvane_citrix_driver, 1);

    EXPECT_EQ(morvane_rdp_driver_init() != 0, c.starts);
    EXPECT_EQ(active(), c.starts);
    EXPECT_EQ(morvane_rdp_thread_running() != 0, c.starts);
    // The failed first start already opened one channel. Rows that reach the open again expect a
    // total of two, and rows refused before the open expect one.
    EXPECT_EQ(rdp.opens[kBridge] + rdp.opens[kSystem], c.opens_channel ? 2 : 1);
    // The last error is checked only on failure, so a starting row must leave error empty.
    EXPECT_STREQ(c.starts ? "" : morvane_get_last_error(), c.error);
    if (*c.line != '\0') {
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    {
        std::lock_guard lock(rdp.mutex);
        // No channel buffer may still be handed out after init, and one channel stays open only
        // when the start succeeded.
        EXPECT_EQ(rdp.buffers_out, 0);
        EXPECT_EQ(rdp.open_channels, c.starts ? 1 : 0);
    }
    // Waits for the session window, so the test does not tear down while the window thread is
    // still creating it.
    if (c.starts)
        port.wait_for_window();
    // Clears the Citrix flag again so it does not leak into later tests.
    morvane_remote_driver_set_active(&morvane_citrix_driver, 0);
}

// A loaded picawtshook.dll, or PicaWtsHook64.DLL in any letter case, refuses the start before a
// channel opens, while picawtshook32.dll does not. A reported size other than the pointer size
// fails, so FourBytes starts only in a 32-bit build.
INSTANTIATE_TEST_SUITE_P(
    Table, RdpStartTest,
    ::testing::Values(
        StartCase{.name = "CitrixActive",
                  .citrix_active = true,
                  .opens_channel = false,
                  .error = "Citrix Driver Active, disabling RDP.",
                  .line = "Error reported: Citrix Driver Active, disabling RDP."},
        StartCase{.name = "XenDesktop",
                  .module = "picawtshook.dll",
                  .opens_channel = false,
                  .error = "XenDesktop Environment detected, disabling RDP.",
                  .line = "Detected XenDesktop Environment, disabling RDP."},
        StartCase{.name = "XenDesktopAnyCase",
                  .module = "PicaWtsHook64.DLL",
                  .opens_channel = false,
                  .error = "XenDesktop Environment detected, disabling RDP."},
        StartCase{.name = "OtherModules", .module = "picawtshook32.dll", .starts = true},
        StartCase{.name = "HandleSize", .starts = true},
        StartCase{.name = "FourBytes",
                  .query_size = 4,
                  .starts = sizeof(void *) == 4,
                  .error = sizeof(void *) == 4
                               ? ""
                               : "Invalid pointer size in virtual channel initialization."},
        StartCase{.name = "SixBytes",
                  .query_size = 6,
                  .error = "Invalid pointer size in virtual channel initialization."},
        StartCase{
            .name = "QueryFails", .query_fails = true, .error = "Windows reported an error (0): "},
        StartCase{
            .name = "OpenFails", .open_fails = true, .error = "Windows reported an error (0): "}),
    [](const auto &info) { return std::string(info.param.name); });

// bridge=false removes the bridge module, and missing names one function the fake bridge lacks.
// channel and notification name the source expected to open and write the channel and to register
// for session notices.
struct ChoiceCase {
    const char *name;
    bool bridge = true;
    const char *missing = nullptr;
    Source channel;
    Source notification;
};

class RdpChoiceTest : public RdpTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RdpChoiceTest, ChannelFromOneModuleNotificationsOneByOne) {
    const ChoiceCase &c = GetParam();
    if (!c.bridge)
        port.named_modules.erase(rdp::kBridgeModule);
    if (c.missing != nullptr)
        rdp.missing.insert(c.missing);
    start();
    ASSERT_TRUE(active());
    port.wait_for_window();
    const uint8_t bytes[2] = {1, 2};
    EXPECT_EQ(morvane_rdp_write_channel(bytes, 2), MORVANE_CODE_SUCCESS);
    stop();
    std::lock_guard lock(rdp.mutex);
    // The source that must stay untouched, used to check that the channel comes wholly from one
    // module.
    const int other_channel = c.channel == kBridge ? kSystem : kBridge;
    EXPECT_EQ(rdp.opens[c.channel], 1);
    EXPECT_EQ(rdp.writes[c.channel], 1);
    EXPECT_EQ(rdp.opens[other_channel] + rdp.writes[other_channel], 0);
    // The streamed counts of both sources appear only when the expectation fails.
    EXPECT_EQ(rdp.registers[c.notification], 1) << rdp.registers[0] << rdp.registers[1];
    // The stop unregisters exactly once, in whichever source registered.
    EXPECT_EQ(rdp.unregisters[kBridge] + rdp.unregisters[kSystem], 1);
    EXPECT_EQ(rdp.registered_window, port.window_handle());
    EXPECT_EQ(rdp.registered_flags, 0u);
}

// The last two rows show the choice is made per function. Without the bridge's query, the channel
// comes from the system while the bridge still registers. Without the bridge's register, it is the
// other way round.
INSTANTIATE_TEST_SUITE_P(
    Table, RdpChoiceTest,
    ::testing::Values(ChoiceCase{.name = "Bridge", .channel = kBridge, .notification = kBridge},
                      ChoiceCase{.name = "NoBridge",
                                 .bridge = false,
                                 .channel = kSystem,
                                 .notification = kSystem},
                      ChoiceCase{.name = "BridgeWithoutQuery",
                                 .missing = "VDP_VirtualChannelQuery",
                                 .channel = kSystem,
                                 .notification = kBridge},
                      ChoiceCase{.name = "BridgeWithoutRegister",
                                 .missing = "VDP_RegisterSessionNotification",
                                 .channel = kBridge,
                                 .notification = kSystem}),
    [](const auto &info) { return std::string(info.param.name); });

// A failed init followed by a working one loads the bridge by name only once, and the stop frees
// no module.
TEST_F(RdpTest, TheBridgeIsLoadedOnceAndKept) {
    rdp.open_fails = true;
    start();
    EXPECT_EQ(morvane_rdp_driver_init(), 0);
    rdp.open_fails = false;
    EXPECT_NE(morvane_rdp_driver_init(), 0);
    port.wait_for_window();
    stop();
    std::lock_guard lock(rdp.mutex);
    EXPECT_EQ(std::count(port.named_loads.begin(), port.named_loads.end(),
                         std::string(rdp::kBridgeModule)),
              1);
    EXPECT_TRUE(port.freed_modules.empty());
}

TEST_F(RdpTest, SessionChangesStartAndStopTheDriver) {
    // With writes failing, the listing made when a session starts gives up at once instead of
    // waiting for a reply.
    rdp.write_fails = true;  // no server: the announcing list fails at once for this driver
    start();
    Announced::clear();
    morvane_register_hotplug_callback(Announced::callback);
    ASSERT_TRUE(active());
    port.wait_for_window();

    // Connecting while already active only logs the event: the channel is not opened a second
    // time.
    port.session_change(rdp::kRemoteConnect);  // while active: only the line
    EXPECT_EQ(count("RDP Session Connect Event Received"), 1u);
    EXPECT_FALSE(log.contains("Just found a new RDP session"));
    EXPECT_EQ(rdp.opens[kBridge], 1);

    // Disconnecting while active tears the driver down. It clears the dispatch, closes the channel
    // and releases every event.
    port.session_change(rdp::kRemoteDisconnect);  // ours
    EXPECT_TRUE(
        log.contains("We were in an RDP session and the session has disappeared, cleaning up "
                     "RDP driver."));
    EXPECT_FALSE(active());
    EXPECT_EQ(rdp::running_dispatch(), nullptr);
    EXPECT_EQ(rdp.open_channels, 0);
    EXPECT_EQ(port.live_events(), 0);

    port.session_change(rdp::kRemoteDisconnect);  // while inactive: only the line
    // Two, because the earlier disconnect logged the same line before cleaning up.
    EXPECT_EQ(count("RDP Session Disconnect Event Received"), 2u);
    EXPECT_EQ(count("We were in an RDP session and the session has disappeared, cleaning up "
                    "RDP driver."),
              1u);

    // Code 5 is neither connect nor disconnect, so it changes nothing and announces nothing.
    port.session_change(5);  // another code: nothing
    EXPECT_TRUE(Announced::taken().empty());

    // Connecting while inactive starts the driver again with a second channel open. It announces
    // the port's pad as attached, and the window survives.
    port.session_change(rdp::kRemoteConnect);
    EXPECT_TRUE(log.contains("Just found a new RDP session, initializing RDP driver."));
    EXPECT_TRUE(active());
    EXPECT_EQ(rdp.opens[kBridge], 2);
    EXPECT_EQ(Announced::taken(), std::vector<std::string>{pad_path()});
    EXPECT_TRUE(port.window_alive());
    morvane_unregister_hotplug_callback(Announced::callback);
}

// The disconnect ends the read that waits for channel data; the destroy
// does not wait for data that never comes.
TEST_F(RdpTest, ADisconnectEndsAWaitingRead) {
    start();
    port.wait_for_window();
    // The disconnect must come after the read is pending, so that it is the disconnect that
    // cancels it.
    rdp.wait_for_pending_read();
    port.session_change(rdp::kRemoteDisconnect);
    EXPECT_FALSE(active());
    std::lock_guard lock(rdp.mutex);
    EXPECT_EQ(rdp.reads_cancelled, 1);
    EXPECT_FALSE(rdp.pending.has_value());
    EXPECT_EQ(port.live_events(), 0);
    // No handle was closed that the fake never handed out or had already seen closed.
    EXPECT_EQ(port.closes_of_unknown_handles(), 0);
}

// A ping split in two: the first part completes in the call, the second
// later; the pong answers both halves together and each read's event goes.
TEST_F(RdpTest, ReadsAtOnceAndLaterReleaseTheirEvents) {
    // With complete_at_once set, the first read returns data within the call itself. That data is
    // the first three bytes of the ping.
    rdp.complete_at_once = true;
    rdp.incoming.push_back({0x11, 0x00, 0x00});
    start();
    rdp.wait_for_pending_read();
    EXPECT_EQ(port.live_events(), 2);  // the shut-down event and the waiting read's
    {
        std::lock_guard lock(rdp.mutex);
        // Changed under the fake's lock, since the driver's thread reads this flag.
        rdp.complete_at_once = false;
    }
    // The remaining two bytes complete the read that was left pending.
    port.deliver({0x00, 0x00});
    // Waits until five bytes have gone out, then until the next read is pending, so the counts
    // below are settled.
    wait_for_written(5);
    rdp.wait_for_pending_read();
    // Still two events: each completed read released its own.
    EXPECT_EQ(port.live_events(), 2);
    {
        std::lock_guard lock(rdp.mutex);
        EXPECT_EQ(rdp.reads_at_once, 1);
        EXPECT_EQ(rdp.reads_later, 1);
        EXPECT_EQ(rdp.written.at(0), 0x12);  // a pong
    }
    stop();
    EXPECT_EQ(port.live_events(), 0);
}

// Listed devices belong to the driver's own table, whatever table the
// caller passed.
TEST_F(RdpTest, ListedDevicesBelongToTheDriver) {
    start();
    port.wait_for_window();
    // list_devices blocks until its reply arrives, so it runs on another thread. It passes a null
    // driver table to show the driver fills itself in.
    auto listed = std::async(std::launch::async, [] {
        morvane_device *devices = nullptr;
        EXPECT_EQ(morvane_rdp_driver.list_devices(nullptr, &devices), MORVANE_CODE_SUCCESS);
        return devices;
    });
    wait_for_written(5);
    std::vector<uint8_t> reply;
    {
        std::lock_guard lock(rdp.mutex);
        ASSERT_EQ(rdp.written[0], 1);  // the device list request
        // The reply is built from the written bytes that follow the request's first byte.
        reply = one_pad_listing(&rdp.written[1]);
    }
    port.deliver(reply);
    morvane_device *devices = listed.get();
    ASSERT_NE(devices, nullptr);
    EXPECT_STREQ(devices->path, "1");
    // The device belongs to the RDP driver's table even though null was passed in.
    ASSERT_EQ(devices->driver, &morvane_rdp_driver);
    morvane_free_device_list(devices);
}

TEST_F(RdpTest, SlotCallsRacingADisconnectEndAndLaterOnesSendNothing) {
    start();
    port.wait_for_window();
    // The race helper is given a way to read the channel's written size and a way to trigger the
    // disconnect mid-call.
    run_slot_race({.driver = &morvane_rdp_driver,
                   .written = [&] { return rdp.written_size(); },
                   .disconnect = [&] { port.session_change(rdp::kRemoteDisconnect); }});
    EXPECT_FALSE(active());
}

TEST_F(RdpTest, ShutDownDestroysTheWindowOnce) {
    start();
    port.wait_for_window();
    stop();
    EXPECT_EQ(count(kByeWorld), 1u);
    EXPECT_EQ(count("Real driver shutting down, shutting down RDP watching thread."), 1u);
    EXPECT_EQ(count("RDP Notification Window Exiting"), 1u);
    // The window is destroyed once, and no window class remains registered after the stop.
    EXPECT_EQ(port.windows_destroyed(), 1);
    EXPECT_EQ(port.classes_registered(), 0);
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
    EXPECT_EQ(port.live_events(), 0);
    std::lock_guard lock(rdp.mutex);
    EXPECT_EQ(rdp.open_channels, 0);
}

// The local driver's thread ends at once (no notice window); the watcher
// waits in that driver's wait instead of polling, and the shut-down still
// closes the session window.
TEST_F(RdpTest, WatcherIdlesWhenTheLocalThreadEndedEarly) {
    // With no notice window made, the local driver's thread ends at once. FINEST logging is needed
    // to see the level-100 "Entering" lines.
    port.window_made = false;
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    start();
    port.wait_for_window();
    // Counts the times the watcher logged its entry into morvane_real_thread_wait at level 100.
    auto waits = [&] {
        size_t n = 0;
        for (const sim::LogLine &line : log.lines())
            n += line.function == "morvane_real_thread_wait" && line.level == 100 &&
                         line.message.find("Entering") != std::string::npos
                     ? 1
                     : 0;
        return n;
    };
    while (waits() == 0) std::this_thread::yield();
    // Twenty no-op session changes let time pass on the window thread. A watcher that polled would
    // log more entries meanwhile.
    for (int i = 0; i < 20; ++i) port.session_change(5);  // time passes on the window thread
    EXPECT_EQ(waits(), 1u);
    stop();
    EXPECT_EQ(count(kByeWorld), 1u);
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
}

TEST_F(RdpTest, WithoutTheWindowTheShutDownStillEnds) {
    // With window-class registration failing, no window is made, yet the driver is active and the
    // stop finishes without the exit line.
    port.class_fails = true;
    start();
    EXPECT_TRUE(active());
    stop();
    EXPECT_EQ(count(kByeWorld), 0u);
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
}

TEST_F(RdpTest, FiftyConnectDisconnectCyclesLeaveNothingBehind) {
    rdp.write_fails = true;  // no server: the announcing list fails at once
    start();
    port.wait_for_window();
    for (int cycle = 0; cycle < 50; ++cycle) {
        port.session_change(rdp::kRemoteDisconnect);
        ASSERT_FALSE(active()) << cycle;
        port.session_change(rdp::kRemoteConnect);
        ASSERT_TRUE(active()) << cycle;
    }
    port.session_change(rdp::kRemoteDisconnect);
    std::lock_guard lock(rdp.mutex);
    EXPECT_EQ(rdp.open_channels, 0);
    EXPECT_EQ(rdp.buffers_out, 0);
    EXPECT_EQ(port.live_events(), 0);
    EXPECT_EQ(port.closes_of_unknown_handles(), 0);
    // 51 opens: one from the first start plus one for each of the 50 reconnects.
    EXPECT_EQ(rdp.opens[kBridge], 51);
}

TEST(RdpText, LowerCasesEveryByte) {
    // The two bytes above 0x7F must come out unchanged, while the ASCII letters are lowered.
    char text[] = "PicaWtsHook64.DLL\xC4\xE9";
    rdp::rdp_string_to_lower(text);
    EXPECT_STREQ(text, "picawtshook64.dll\xC4\xE9");
}

}  // namespace
}  // namespace morvane::windows::testing
