// Device-change notices sent to the hidden window under wine.
#include <windows.h>
// windows.h first: dbt.h relies on its types.
#include <dbt.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/windows/real_driver.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-input.h"
#include "support/slowdown.h"
#include "windows/notice_recorder.h"
#include "windows/open_without_identity.h"

namespace {

using namespace morvane::windows::testing;

// The recorder's shared list, filled by record_notice; each test and each case clears it before
// sending.
std::vector<std::pair<morvane_hotplug_type, std::string>> &seen = seen_notices().notices;

void send_notice(WPARAM event, const std::string &path) {
    HWND window = FindWindowA("MorvaneNotifications", nullptr);
    ASSERT_NE(window, nullptr);
    // Room for the struct plus the path and its null; zero-filled, so every field not set below
    // stays 0.
    std::vector<char> storage(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) + path.size() + 1, 0);
    auto *notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A *>(storage.data());
    notice->dbcc_size = static_cast<DWORD>(storage.size());
    notice->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(notice->dbcc_name, path.c_str(), path.size() + 1);
    // SendMessage returns only after the window procedure has run, so the callbacks have already
    // recorded their notices when the caller checks `seen`.
    SendMessageA(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(notice));
}

class WineNotices : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before init so notices from an earlier test are not counted here.
        seen.clear();
        morvane_init();
        // Registered after init, so this callback records every notice sent during the test.
        morvane_register_hotplug_callback(record_notice);
    }
    void TearDown() override {
        morvane_free_device_list(list);
        morvane_destroy();
    }
    morvane_device *list = nullptr;
};

TEST_F(WineNotices, OnlyOurVendorReachesTheCallbacks) {
    // Our vendor 0x845e with product 0x0001, the listed mouse.
    const std::string ours = "\\\\?\\hid#vid_845e&pid_0001#7&1&0000#{4d1e55b2}";
    const struct {
        std::string path;
        bool reaches;
    } cases[] = {
        {ours, true},
        {upper(ours), true},
        {"\\\\?\\hid#vid_845e&pid_0001&Col02#1", false},
        {"\\\\?\\HID#VID_845E&PID_0002#1", false},
        {"\\\\?\\hid#vid_0001&pid_845e#1", false},
    };
    // The upper-cased path must still reach, so the match ignores case; the collection path, the
    // skipped product 0x0002 and swapped vendor and product ids must not.
    for (const auto &c : cases) {
        seen.clear();
        send_notice(DBT_DEVICEARRIVAL, c.path);
        ASSERT_EQ(seen.size(), c.reaches ? 1u : 0u) << c.path;
        if (c.reaches) {
            EXPECT_EQ(seen[0].first, MORVANE_HOTPLUG_ATTACHED);
            EXPECT_EQ(seen[0].second, c.path);
        }
    }
}

TEST_F(WineNotices, ARemovalInAnotherCaseEndsABlockedRead) {
    ASSERT_EQ(morvane_list_devices(&list), MORVANE_CODE_SUCCESS);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(FindWindowA("MorvaneNotifications", nullptr), nullptr);
    ASSERT_TRUE(morvane::windows::testing::open_without_identity(list));
    auto read = std::async(std::launch::async, [&] { return morvane_device_read(list); });
    while (!morvane::windows::read_in_progress(list)) std::this_thread::yield();
    // The removal names the open device in upper case and must still be matched to it and end its
    // read.
    send_notice(DBT_DEVICEREMOVECOMPLETE, upper(list->path));
    ASSERT_EQ(read.wait_for(morvane::testing::patience(std::chrono::seconds(10))),
              std::future_status::ready);
    EXPECT_EQ(read.get(), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(list->open, 0);
    ASSERT_EQ(seen.size(), 1u);
    // Exactly one callback, a detach, reaches the recorder for the removal.
    EXPECT_EQ(seen[0].first, MORVANE_HOTPLUG_DETACHED);
}

}  // namespace
