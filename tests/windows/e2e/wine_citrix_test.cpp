// "CITRIXVC" end to end under wine: the stand-in channel module beside this
// program relays the channel to the Linux pad server (channel host), which
// drives a simulated pad.
#include "drivers/session/citrix_api.h"
#include "drivers/session/citrix_driver.h"
#include "drivers/session/rdp_driver.h"
#include "windows/e2e/session_fixture.h"

namespace morvane::wine {
namespace {

// Event values passed to `standin_raise_event`.
constexpr DWORD kConnect = 0x8;
constexpr DWORD kDisconnect = 0x10;

bool citrix_active() {
    return morvane_remote_driver_active(&morvane_citrix_driver) != 0;
}

class CitrixSession : public SessionFixture {
  protected:
    CitrixSession() : SessionFixture(windows::citrix::kModuleName) {}
    // The session goes away: the channel breaks, then the event comes.
    void disconnect() {
        // The channel breaks before the disconnect event is raised.
        standin.run("standin_break_channels");
        standin.run("standin_raise_event", kDisconnect);
    }
};

TEST_F(CitrixSession, ListOpenReadInOrderSettingsAndUnplug) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    // Requests go out in pieces of a few bytes: each message is still sent whole.
    standin.run("standin_limit_writes", DWORD{7});
    exercise_remote_pad(*this, host, standin, "CITRIXVC");
}

TEST_F(CitrixSession, RemoteDesktopStandsBack) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    // An active Citrix driver turns the RDP driver off.
    EXPECT_TRUE(log.contains("Error reported: Citrix Driver Active, disabling RDP."));
    EXPECT_EQ(morvane_remote_driver_active(&morvane_rdp_driver), 0);
}

TEST_F(CitrixSession, TwentyConnectDisconnectCycles) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    // Another session's disconnect: our channel still answers.
    standin.run("standin_raise_event", kDisconnect);
    ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_taken", standin_wait_ms()));
    ASSERT_TRUE(eventually([&] { return log.contains("but it wasn't our session."); }, kWait));
    EXPECT_TRUE(citrix_active());

    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE(cycle);
        disconnect();
        // Each cycle first requires the driver inactive, no pad servers and no CITRIXVC device.
        ASSERT_TRUE(eventually([] { return !citrix_active(); }, kWait));
        ASSERT_TRUE(host.wait_for_servers(0, 10000));
        EXPECT_TRUE(Listing().of("CITRIXVC").empty());

        standin.run("standin_raise_event", kConnect);
        // Disconnects add no path-"1" notice, so after each connect the count equals the cycle
        // number.
        ASSERT_TRUE(
            eventually([&] { return pad_notices().size() == static_cast<size_t>(cycle); }, kWait))
            << problems();
        EXPECT_EQ(pad_notices().back().type, MORVANE_HOTPLUG_ATTACHED);
        EXPECT_TRUE(citrix_active());
        EXPECT_EQ(Listing().of("CITRIXVC").size(), 1u);
        EXPECT_EQ(host.servers(), 1);
    }
    EXPECT_EQ(pad_notices().size(), 20u);
    // After shut-down no channel or buffer may remain open, and the pad servers must exit.
    destroy();
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
    EXPECT_EQ(standin.call<int>("standin_outstanding_buffers"), 0);
    EXPECT_TRUE(host.wait_for_servers(0, 10000));
}

// A process started outside a Citrix session keeps its session thread and
// starts when a client connects.
class CitrixLaterSession : public CitrixSession {
  protected:
    // Makes the session query fail while the library starts.
    void before_start() override { standin.run("standin_fail_session_query", TRUE); }
};

TEST_F(CitrixLaterSession, StartsWhenAClientConnects) {
    EXPECT_FALSE(citrix_active());
    EXPECT_TRUE(log.contains("Unable to query for Citrix session information."));
    // The session thread runs although the driver is inactive.
    EXPECT_EQ(morvane_citrix_thread_running(), 1);
    EXPECT_EQ(standin.call<int>("standin_outstanding_buffers"), 0);
    // The query failure is cleared before the connect event, so the connect can start the driver.
    standin.run("standin_fail_session_query", FALSE);
    standin.run("standin_raise_event", kConnect);
    ASSERT_TRUE(eventually([&] { return pad_notices().size() == 1u; }, kWait)) << problems();
    EXPECT_EQ(pad_notices()[0].type, MORVANE_HOTPLUG_ATTACHED);
    EXPECT_TRUE(citrix_active());
    EXPECT_EQ(Listing().of("CITRIXVC").size(), 1u);
}

// Where the session thread is when the library shuts down.
enum class ThreadAt { Waiting, Pausing, Starting };

// Runs the shut-down test once for each thread state.
class CitrixShutdown : public CitrixSession, public ::testing::WithParamInterface<ThreadAt> {};

TEST_P(CitrixShutdown, DestroyReturnsWithinThreeSeconds) {
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    // Makes sure the session thread is waiting before the chosen state is set up.
    ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_waiter", standin_wait_ms()));
    switch (GetParam()) {
        case ThreadAt::Waiting:
            break;
        case ThreadAt::Pausing:
            // An event that is neither connect nor disconnect: a two-second pause.
            standin.run("standin_raise_event", DWORD{0x1});
            ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_taken", standin_wait_ms()));
            break;
        case ThreadAt::Starting: {
            disconnect();
            ASSERT_TRUE(eventually([] { return !citrix_active(); }, kWait));
            ASSERT_TRUE(standin.call<BOOL>("standin_wait_for_waiter", standin_wait_ms()));
            const int opens = standin.call<int>("standin_opens");
            // The 1500 ms open delay, set after disconnecting, keeps the next channel open in
            // progress; waiting for the open counter to rise makes `destroy` land during it.
            standin.run("standin_set_open_delay", DWORD{1500});
            standin.run("standin_raise_event", kConnect);
            ASSERT_TRUE(
                eventually([&] { return standin.call<int>("standin_opens") > opens; }, kWait));
            break;
        }
    }
    // `destroy` runs under the 3000 ms watchdog; afterwards the thread must have stopped and every
    // channel must be closed.
    destroy();
    EXPECT_EQ(morvane_citrix_thread_running(), 0);
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
}

// Gives each instance a readable name suffix; Starting reaches the final return.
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
