// How the remote-session drivers start under wine, from a program with no
// channel module beside it: their place among the drivers, and each start
// that fails or stands back, with its texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/session/citrix_api.h"
#include "drivers/session/citrix_driver.h"
#include "drivers/session/rdp_driver.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-remote-client.h"
#include "support/sim_log_capture.h"
#include "windows/e2e/channel_host_client.h"
#include "windows/e2e/standin_switches.h"
#include "windows/e2e/wine_session.h"

namespace morvane::wine {
namespace {

// The test writes an extra driver module's path under this user key before start, and TearDown
// deletes the whole tree so that the value cannot reach the next test.
constexpr const char *kKey = "Software\\Morvane Corporation\\Ordavis\\AdditionalDrivers";

// A folder of the build tree as wine sees it (the Z: drive is "/").
std::string wine_folder(const std::string &folder) {
    // Example: "/build/mods/testmod.dll" becomes "Z:\build\mods\testmod.dll".
    std::string path = "Z:" + folder;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool citrix_active() {
    return morvane_remote_driver_active(&morvane_citrix_driver) != 0;
}

bool rdp_active() {
    return morvane_remote_driver_active(&morvane_rdp_driver) != 0;
}

// Each test calls start itself, after it has set up the registry, the DLL search folder or a
// loaded module, because what it checks depends on what the library finds as it initialises.
// TearDown destroys under a three-second watchdog before it stops the log capture, so texts logged
// during shutdown are still captured.
class SessionStart : public ::testing::Test {
  protected:
    void TearDown() override {
        destroy_within(std::chrono::milliseconds(3000));
        log.stop();
        morvane_debug_destroy();
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    void start() {
        // Debug output is set up and capture begins before morvane_init, so the errors reported
        // while the drivers start are in the log that the tests check.
        morvane_debug_init("ordavis");
        log.start(MORVANE_DEBUG_LEVEL_INFO);
        morvane_init();
    }
    // Matches only lines logged as error reports, which carry this prefix; a plain log line with
    // the same text does not count.
    bool reported(const std::string &text) const { return log.contains("Error reported: " + text); }

    morvane::sim::LogCapture log;
};

TEST_F(SessionStart, DriversInOrderAndNeitherSessionDriverWithoutItsModule) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string module = wine_folder(MORVANE_TEST_MODULE_DIR "/testmod.dll");
    // The value size counts the terminating null along with the path's characters.
    RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE *>(module.c_str()),
                   static_cast<DWORD>(module.size() + 1));
    RegCloseKey(key);
    start();
    std::vector<std::string> names;
    for (morvane_list_item *i = morvane_get_drivers()->first; i != nullptr; i = i->next)
        names.push_back(static_cast<morvane_device_driver *>(i->ptr)->get_name());
    // The module listed in the registry is expected after the built-in REAL driver and ahead of
    // both session drivers.
    EXPECT_EQ(names, (std::vector<std::string>{"REAL", "TESTMOD", "CITRIXVC", "MSRDP"}));

    EXPECT_TRUE(reported("Unable to load Citrix DLL (wfapi.dll)."));
    EXPECT_FALSE(citrix_active());
    EXPECT_EQ(morvane_citrix_thread_running(), 0);
    // Without the bridge the system's channel does not open here.
    EXPECT_FALSE(rdp_active());
    EXPECT_EQ(morvane_rdp_thread_running(), 0);
    EXPECT_EQ(FindWindowA("MorvaneRDPConnectionWatcher", nullptr), nullptr);
}

TEST_F(SessionStart, CitrixModuleWithoutAnEntryPoint) {
    ASSERT_TRUE(SetDllDirectoryA(wine_folder(MORVANE_STANDIN_ROOT "/citrix-noentry").c_str()));
    start();
    EXPECT_TRUE(reported("Unable to find required entry points in Citrix DLL (wfapi.dll)."));
    EXPECT_FALSE(citrix_active());
    EXPECT_EQ(morvane_citrix_thread_running(), 0);
}

TEST_F(SessionStart, CitrixModuleWithoutTheChannelQueryStartsAndTakesEveryDisconnect) {
    ChannelHost host;
    ASSERT_TRUE(host.start()) << host.error();
    ASSERT_TRUE(SetDllDirectoryA(wine_folder(MORVANE_STANDIN_ROOT "/citrix-noquery").c_str()));
    StandinSwitches standin(windows::citrix::kModuleName);
    start();
    ASSERT_TRUE(citrix_active()) << morvane_get_last_error();
    EXPECT_TRUE(reported("Citrix Driver Active, disabling RDP."));
    EXPECT_EQ(morvane_citrix_thread_running(), 1);
    standin.run("standin_raise_event", DWORD{0x10});
    EXPECT_TRUE(eventually([] { return !citrix_active(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(
        log.contains("Citrix sesssion just disconnected, it was ours, destroying Citrix driver."));
}

TEST_F(SessionStart, XenDesktopModuleKeepsRemoteDesktopBack) {
    // The hook module stays loaded in this process from before start until after the checks,
    // because start is where the library looks for it.
    HMODULE hook =
        LoadLibraryA(wine_folder(MORVANE_STANDIN_ROOT "/xendesktop/PicaWtsHook64.dll").c_str());
    ASSERT_NE(hook, nullptr);
    start();
    EXPECT_TRUE(reported("XenDesktop Environment detected, disabling RDP."));
    EXPECT_TRUE(log.contains("Detected XenDesktop Environment, disabling RDP."));
    EXPECT_FALSE(rdp_active());
    FreeLibrary(hook);
}

}  // namespace
}  // namespace morvane::wine
