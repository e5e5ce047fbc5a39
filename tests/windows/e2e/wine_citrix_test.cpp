// "CITRIXVC" end to end under wine: the stand-in channel module beside this
// program relays the channel to the Linux pad server (channel host), which
// drives a simulated pad.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "morvane/morvane-remote-client.h"
#include "remote/remote_client_internal.h"
#include "support/message_types.h"
#include "support/sim_log_capture.h"
#include "windows/citrix_driver.h"
#include "windows/e2e/channel_host_client.h"
#include "windows/e2e/standin_switches.h"
#include "windows/e2e/wine_session.h"

namespace morvane::wine {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kConnect = 0x8;
constexpr DWORD kDisconnect = 0x10;
constexpr auto kWait = 10s;

bool citrix_active() {
    return morvane_remote_driver_active(&morvane_citrix_driver) != 0;
}

class CitrixSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.start()) << host.error();
        ASSERT_TRUE(standin.loaded());
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
        morvane_init();
        morvane_register_hotplug_callback(Received::hotplug);
    }
    void TearDown() override {
        if (!destroyed)
            destroy_within(3000ms);
        log.stop();
        morvane_debug_destroy();
    }
    void destroy() {
        destroyed = true;
        destroy_within(3000ms);
    }
    // The notices about the remote pad (a connect announces the local
    // devices too).
    static std::vector<Notice> pad_notices() {
        std::vector<Notice> notices = Received::notices();
        std::erase_if(notices, [](const Notice &n) { return n.path != "1"; });
        return notices;
    }
    std::string log_of_problems() const {
        std::string text;
        for (const std::string &line : log.messages(MORVANE_DEBUG_LEVEL_WARNING))
            text += line + "\n";
        return text;
    }
    // The session goes away: the channel breaks, then the event comes.
    void disconnect() {
        standin.run("standin_break_channels");
        standin.run("standin_raise_event", kDisconnect);
    }

    ChannelHost host;
    StandinSwitches standin{"wfapi64.dll"};
    morvane::sim::LogCapture log;
    bool destroyed = false;
};

TEST_F(CitrixSession, ListOpenReadInOrderSettingsAndUnplug) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    Listing listing;
    const std::vector<morvane_device *> pads = listing.of("CITRIXVC");
    ASSERT_EQ(pads.size(), 1u);
    morvane_device *pad = pads[0];
    EXPECT_EQ(std::string(pad->path), "1");
    EXPECT_EQ(std::string(pad->model), host.model());
    EXPECT_EQ(std::string(pad->manufacturer), host.manufacturer());
    // Requests go out in pieces of a few bytes: each message is still sent whole.
    standin.run("standin_limit_writes", DWORD{7});
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, Received::input);

    // The version exchange (after the server's first ping) turns on bulk reads.
    ASSERT_TRUE(eventually([] { return remote::morvane_remote_supports_bulk.load() != 0; }, kWait));
    std::vector<Bytes> sent;
    for (uint32_t tag = 1; tag <= 40; ++tag) {
        sent.push_back(tagged_pen_report(tag));
        ASSERT_TRUE(host.control(input_command(0, sent.back())));
    }
    while (Received::inputs().size() < sent.size())
        ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(Received::inputs(), sent);
    const std::vector<int> types = morvane::testing::message_types(standin.received());
    EXPECT_EQ(std::count(types.begin(), types.end(), MORVANE_MESSAGE_VERSION_INFO), 1);
    EXPECT_GT(std::count(types.begin(), types.end(), MORVANE_MESSAGE_READ_BULK_RESPONSE), 0);

    morvane_hid_feature_general_parameters parameters = morvane_get_general_parameters(pad);
    ASSERT_NE(parameters.report_id, 0) << morvane_get_last_error();
    parameters.samples = static_cast<uint16_t>(parameters.samples == 7 ? 9 : 7);
    ASSERT_EQ(morvane_set_general_parameters(pad, parameters), MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();
    EXPECT_EQ(morvane_get_general_parameters(pad).samples, parameters.samples);

    ASSERT_TRUE(host.control("unplug 0"));
    ASSERT_TRUE(Received::wait_for_notices(1, kWait));
    const std::vector<Notice> notices = Received::notices();
    EXPECT_EQ(notices[0].type, MORVANE_HOTPLUG_DETACHED);
    EXPECT_EQ(notices[0].path, "/dev/hidraw0");
}

TEST_F(CitrixSession, TwentyConnectDisconnectCycles) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    // Another session's disconnect: our channel still answers.
    standin.run("standin_raise_event", kDisconnect);
    ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_taken", DWORD{5000}));
    ASSERT_TRUE(eventually([&] { return log.contains("but it wasn't our session."); }, kWait));
    EXPECT_TRUE(citrix_active());

    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE(cycle);
        disconnect();
        ASSERT_TRUE(eventually([] { return !citrix_active(); }, kWait));
        ASSERT_TRUE(host.wait_for_servers(0, 10000));
        EXPECT_TRUE(Listing().of("CITRIXVC").empty());

        standin.run("standin_raise_event", kConnect);
        ASSERT_TRUE(
            eventually([&] { return pad_notices().size() == static_cast<size_t>(cycle); }, kWait))
            << log_of_problems();
        EXPECT_EQ(pad_notices().back().type, MORVANE_HOTPLUG_ATTACHED);
        EXPECT_TRUE(citrix_active());
        EXPECT_EQ(Listing().of("CITRIXVC").size(), 1u);
        EXPECT_EQ(host.servers(), 1);
    }
    EXPECT_EQ(pad_notices().size(), 20u);
    destroy();
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
    EXPECT_EQ(standin.call<int>("standin_outstanding_buffers"), 0);
    EXPECT_TRUE(host.wait_for_servers(0, 10000));
}

// Where the session thread is when the library shuts down.
enum class ThreadAt { Waiting, Pausing, Starting };

class CitrixShutdown : public CitrixSession, public ::testing::WithParamInterface<ThreadAt> {};

TEST_P(CitrixShutdown, DestroyReturnsWithinThreeSeconds) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_waiter", DWORD{5000}));
    switch (GetParam()) {
        case ThreadAt::Waiting:
            break;
        case ThreadAt::Pausing:
            // An event that is neither connect nor disconnect: a two-second pause.
            standin.run("standin_raise_event", DWORD{0x1});
            ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_taken", DWORD{5000}));
            break;
        case ThreadAt::Starting: {
            disconnect();
            ASSERT_TRUE(eventually([] { return !citrix_active(); }, kWait));
            ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_waiter", DWORD{5000}));
            const int opens = standin.call<int>("standin_opens");
            standin.run("standin_set_open_delay", DWORD{1500});
            standin.run("standin_raise_event", kConnect);
            ASSERT_TRUE(
                eventually([&] { return standin.call<int>("standin_opens") > opens; }, kWait));
            break;
        }
    }
    destroy();
    EXPECT_EQ(morvane_citrix_thread_running(), 0);
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
}

std::string thread_state_name(const ::testing::TestParamInfo<ThreadAt> &info) {
    switch (info.param) {
        case ThreadAt::Waiting:
            return "Waiting";
        case ThreadAt::Pausing:
            return "Pausing";
        case ThreadAt::Starting:
            break;
    }
    return "Starting";
}

INSTANTIATE_TEST_SUITE_P(ThreadStates, CitrixShutdown,
                         ::testing::Values(ThreadAt::Waiting, ThreadAt::Pausing,
                                           ThreadAt::Starting),
                         thread_state_name);

}  // namespace
}  // namespace morvane::wine
