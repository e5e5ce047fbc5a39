// Which device-interface notices concern our pads, and what they do.
#include <gtest/gtest.h>

#include <cctype>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/windows/real_driver.h"
#include "windows/logic_fixture.h"
#include "windows/notice_recorder.h"

namespace morvane::windows::testing {
namespace {

// The recorder's shared list, cleared in each fixture's SetUp so one test's notices do not carry
// into the next.
std::vector<std::pair<morvane_hotplug_type, std::string>> &seen = seen_notices().notices;

// Four lower-case hex digits, as the vendor appears in pad paths.
std::string vendor_digits() {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(MORVANE_USB_VENDOR_ID));
    return text;
}

// The upper-case "PID_" form, to show the skipped product is refused in that case too.
std::string skipped_product() {
    char text[16];
    std::snprintf(text, sizeof text, "PID_%04X", static_cast<unsigned>(MORVANE_SKIPPED_PRODUCT_ID));
    return text;
}

// Vendor matching ignores case but must sit in the vendor position; a Col02 collection and the
// skipped product are refused, and a null path is not ours.
TEST(NoticeFilter, VendorInAnyCaseButNotTheSecondCollectionOrTheSkippedProduct) {
    const std::string vendor = vendor_digits();
    const struct {
        std::string path;
        bool ours;
    } cases[] = {
        {"\\\\?\\hid#vid_" + vendor + "&pid_0001#1", true},
        {upper("\\\\?\\hid#vid_" + vendor + "&pid_0001#1"), true},
        {"\\\\?\\HID#Vid_" + vendor + "&Pid_0001#1", true},
        {"\\\\?\\hid#vid_" + vendor + "&pid_0001&Col02#1", false},
        {"\\\\?\\HID#VID_" + upper(vendor) + "&" + skipped_product() + "#1", false},
        // A foreign device whose product digits are our vendor's.
        {"\\\\?\\hid#vid_0001&pid_" + vendor + "#1", false},
        {"\\\\?\\hid#vid_0001&pid_0002#1", false},
    };
    for (const auto &c : cases) EXPECT_EQ(notice_concerns_pads(c.path.c_str()), c.ours) << c.path;
    EXPECT_FALSE(notice_concerns_pads(nullptr));
}

class NoticeTest : public LogicTest {
  protected:
    void SetUp() override {
        LogicTest::SetUp();
        seen.clear();
        start();
    }
};

// With no callback registered, a removal notice leaves the opened pad open and records nothing.
TEST_F(NoticeTest, NothingHappensWhileNoCallbackIsRegistered) {
    morvane_device *pad = open_pad();
    ASSERT_NE(pad, nullptr);
    fake.send_notice(false, pad->path);
    EXPECT_EQ(pad->open, 1);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NoticeTest, ArrivalReachesTheCallbacksWithTheFullPath) {
    morvane_register_hotplug_callback(record_notice);
    // The Col02 notice is filtered out, so only the first arrives, its upper-case path passed on
    // unchanged.
    fake.send_notice(true, upper(pad_path()));
    fake.send_notice(true, pad_path("pid_0001&Col02#x"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, MORVANE_HOTPLUG_ATTACHED);
    EXPECT_EQ(seen[0].second, upper(pad_path()));
}

TEST_F(NoticeTest, RemovalInAnotherCaseEndsABlockedRead) {
    morvane_register_hotplug_callback(record_notice);
    morvane_device *pad = open_pad();
    ASSERT_NE(pad, nullptr);
    Handle handle = fake.device_handle_of(pad->path);
    morvane_error_code result = MORVANE_CODE_ERROR;
    std::thread reader([&] { result = morvane_device_read(pad); });
    // Waiting until the read is blocked makes the removal reach a read in progress rather than one
    // not yet started.
    fake.wait_for_blocked_read(handle);
    // The upper-cased path must still match the opened pad; the blocked read then returns success,
    // the pad is closed and no handle stays open.
    fake.send_notice(false, upper(pad->path));
    reader.join();
    EXPECT_EQ(result, MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->open, 0);
    EXPECT_EQ(fake.open_handles(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, MORVANE_HOTPLUG_DETACHED);
}

}  // namespace
}  // namespace morvane::windows::testing
