// "MSRDP" end to end under wine, with no Citrix module present: the
// stand-in bridge beside this program relays the channel to the Linux pad
// server (channel host); session changes reach the driver's hidden window
// as they would from the system.
#include <algorithm>

#include "drivers/session/rdp_driver.h"
#include "windows/e2e/session_fixture.h"

namespace morvane::wine {
namespace {

constexpr UINT kSessionChange = 0x02B1;  // WM_WTSSESSION_CHANGE
constexpr WPARAM kRemoteConnect = 3;
constexpr WPARAM kRemoteDisconnect = 4;

bool rdp_active() {
    return morvane_remote_driver_active(&morvane_rdp_driver) != 0;
}

class RdpSession : public SessionFixture {
  protected:
    RdpSession() : SessionFixture("vdp_rdpvcbridge.dll") {}
    // As the system sends it: synchronously, to the watcher window (which
    // the driver's thread makes after the first start).
    static void session_change(WPARAM code) {
        HWND window = nullptr;
        ASSERT_TRUE(eventually(
            [&] {
                return (window = FindWindowA("MorvaneRDPConnectionWatcher", nullptr)) != nullptr;
            },
            kWait));
        SendMessageA(window, kSessionChange, code, 0);
    }
    size_t lines_with(const std::string &text) const {
        const std::vector<std::string> messages = log.messages();
        return static_cast<size_t>(std::count(messages.begin(), messages.end(), text));
    }
};

TEST_F(RdpSession, ListOpenReadInOrderSettingsAndUnplug) {
    ASSERT_TRUE(rdp_active()) << problems();
    EXPECT_TRUE(log.contains("Error reported: Unable to load Citrix DLL (wfapi.dll)."));
    exercise_remote_pad(*this, host, standin, "MSRDP");
}

TEST_F(RdpSession, TwentyConnectDisconnectCycles) {
    ASSERT_TRUE(rdp_active()) << problems();
    ASSERT_TRUE(host.wait_for_servers(1, 10000));
    // A connect while active changes nothing.
    session_change(kRemoteConnect);
    EXPECT_EQ(lines_with("RDP Session Connect Event Received"), 1u);
    EXPECT_EQ(host.servers(), 1);
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 1);

    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE(cycle);
        session_change(kRemoteDisconnect);
        EXPECT_FALSE(rdp_active());
        EXPECT_TRUE(Listing().of("MSRDP").empty());
        ASSERT_TRUE(host.wait_for_servers(0, 10000));

        session_change(kRemoteConnect);
        ASSERT_TRUE(rdp_active()) << problems();
        ASSERT_EQ(pad_notices().size(), static_cast<size_t>(cycle));
        EXPECT_EQ(pad_notices().back().type, MORVANE_HOTPLUG_ATTACHED);
        EXPECT_EQ(Listing().of("MSRDP").size(), 1u);
        EXPECT_EQ(host.servers(), 1);
    }
    // A disconnect while inactive only says so.
    session_change(kRemoteDisconnect);
    session_change(kRemoteDisconnect);
    EXPECT_EQ(lines_with("RDP Session Disconnect Event Received"), 22u);
    EXPECT_EQ(
        lines_with(
            "We were in an RDP session and the session has disappeared, cleaning up RDP driver."),
        21u);
    destroy();
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
    EXPECT_EQ(standin.call<int>("standin_outstanding_buffers"), 0);
    EXPECT_TRUE(host.wait_for_servers(0, 10000));
}

TEST_F(RdpSession, ShutDownClosesTheWindowOnce) {
    ASSERT_TRUE(rdp_active()) << problems();
    destroy();
    EXPECT_EQ(lines_with("RDP Notification Window Recieved Exit Signal (bye world!)"), 1u);
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
    EXPECT_EQ(FindWindowA("MorvaneRDPConnectionWatcher", nullptr), nullptr);
    EXPECT_EQ(standin.call<int>("standin_registered_windows"), 0);
    EXPECT_EQ(standin.call<int>("standin_open_channels"), 0);
}

}  // namespace
}  // namespace morvane::wine
