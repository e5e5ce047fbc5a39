// "REAL" against wine's virtual HID devices: listing and its log, open and
// close, a failing feature call, and a blocked read ended by a close on
// another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "drivers/windows/real_driver.h"
#include "morvane/morvane-device.h"
#include "support/sim_log_capture.h"
#include "support/slowdown.h"
#include "windows/open_without_identity.h"

namespace {

using morvane::windows::testing::open_without_identity;

// Fails the test instead of hanging it when a call does not return.
template <typename Call>
void within_seconds(int seconds, Call call) {
    // Runs the call on its own thread so this thread can time it; the limit goes through
    // patience() before the wait.
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(morvane::testing::patience(std::chrono::seconds(seconds))) !=
        std::future_status::ready) {
        ADD_FAILURE() << "did not return within " << seconds << " s";
        std::fflush(stdout);
        // Ends the process at once instead of returning, because the future that std::async
        // returns blocks in its destructor until the stuck call finishes, which would hang the run
        // anyway.
        std::_Exit(1);
    }
}

// Each test starts with the library initialised and one listing in `list`; TearDown frees that
// list before the destroy, and the destroy is timed so a hang fails the run instead of stalling
// it.
class WineHid : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        // A failed ASSERT here skips the test body; `list` keeps what the listing left in it, and
        // TearDown still frees it.
        ASSERT_EQ(morvane_list_devices(&list), MORVANE_CODE_SUCCESS);
    }
    void TearDown() override {
        morvane_free_device_list(list);
        within_seconds(10, [] { morvane_destroy(); });
    }
    morvane_device *list = nullptr;
};

TEST_F(WineHid, ListsTheWineMouseOnly) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    // rfind with position 0 is a prefix test: the path must begin with the mouse's vendor and
    // product part, whatever instance suffix follows.
    EXPECT_EQ(std::string(list->path).rfind("\\\\?\\hid#vid_845e&pid_0001", 0), 0u) << list->path;
    EXPECT_STREQ(list->manufacturer, "The Wine Project");
    EXPECT_STREQ(list->model, "Wine HID mouse");
    EXPECT_EQ(list->vendor_id, 0x845e);
    EXPECT_EQ(list->product_id, 0x0001);
}

// The listing logs every device it sees and why it leaves one out: with
// wine's ids (tests/windows/wine_ids.cmake) the mouse is listed and the
// keyboard is the skipped product.
TEST_F(WineHid, TheLogNamesEveryDeviceSeenAndWhyOneWasSkipped) {
    morvane::sim::LogCapture log;
    log.start(MORVANE_DEBUG_LEVEL_INFO);
    morvane_device *again = nullptr;
    // Lists again through the REAL driver while the capture is running, so the checked lines come
    // from this listing and not from the one in SetUp.
    ASSERT_EQ(morvane_real_list_devices(&morvane_real_driver, &again), MORVANE_CODE_SUCCESS);
    morvane_free_device_list(again);
    log.stop();
    const std::vector<std::string> info = log.messages(MORVANE_DEBUG_LEVEL_INFO);
    // True when some INFO line begins with `start` and ends with `end`; the size check stops the
    // two from overlapping and keeps compare in range, and an empty `end` makes it a prefix test.
    auto logged = [&](const std::string &start, const std::string &end) {
        return std::any_of(info.begin(), info.end(), [&](const std::string &line) {
            return line.rfind(start, 0) == 0 && line.size() >= start.size() + end.size() &&
                   line.compare(line.size() - end.size(), end.size(), end) == 0;
        });
    };
    EXPECT_TRUE(logged("Listing HID devices of vendor 0x845e (product 0x0002 is skipped)", ""));
    EXPECT_TRUE(logged("Found HID device: path: \\\\?\\hid#vid_845e&pid_0001",
                       ", vendor: 0x845e, product: 0x0001"));
    EXPECT_TRUE(logged("Found HID device: path: \\\\?\\hid#vid_845e&pid_0002",
                       ", vendor: 0x845e, product: 0x0002"));
    EXPECT_TRUE(logged("Skipping HID device \\\\?\\hid#vid_845e&pid_0002",
                       ": product 0x0002 is the skipped product"));
}

TEST_F(WineHid, OpensFailsAFeatureCallAndCloses) {
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(open_without_identity(list));
    uint8_t report[8] = {1};
    EXPECT_EQ(morvane_real_hid_get_feature_report(list, report, sizeof report), MORVANE_CODE_ERROR);
    // The mouse has no feature reports; this wine answers 87 (invalid
    // parameter). The text is the system's, without its line end.
    const std::string error = morvane_get_last_error();
    EXPECT_EQ(error.rfind("Windows reported an error (", 0), 0u) << error;
    // The parenthesised code in the text must not be 0, so the message comes from a real failure
    // code and not from an unset one.
    EXPECT_EQ(error.find("(0)"), std::string::npos) << error;
    // System message texts end in a line break, which must have been trimmed.
    EXPECT_NE(error.back(), '\n');
    EXPECT_EQ(morvane_close_device(list), MORVANE_CODE_SUCCESS);
    // A successful close clears both the device handle and its interrupt event.
    EXPECT_EQ(list->parameters.handle, nullptr);
    EXPECT_EQ(list->parameters.interruptEvent, nullptr);
}

TEST_F(WineHid, ACloseOnAnotherThreadEndsABlockedRead) {
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(open_without_identity(list));
    auto read = std::async(std::launch::async, [&] { return morvane_device_read(list); });
    while (!morvane::windows::read_in_progress(list)) std::this_thread::yield();
    EXPECT_EQ(morvane_close_device(list), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(read.wait_for(morvane::testing::patience(std::chrono::seconds(10))),
              std::future_status::ready);
    // A read ended by a close reports success, and its error text is not the one for a device that
    // was already closed.
    EXPECT_EQ(read.get(), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(list->open, 0);
    EXPECT_STRNE(morvane_get_last_error(), "Device is already closed.");
}

TEST_F(WineHid, ReadDoneEndsTheReadThreadAndClosesItsHandle) {
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(open_without_identity(list));
    // Starts the background read thread, whose handle and id are kept in the device's parameters.
    morvane_device_read_until_done(list);
    ASSERT_NE(list->parameters.readUntilDoneThread, nullptr);
    EXPECT_NE(list->parameters.readUntilDoneThreadId, 0u);
    while (!morvane::windows::read_in_progress(list)) std::this_thread::yield();
    // read_done must stop that thread within the limit; afterwards the device is closed and the
    // thread handle is cleared.
    within_seconds(10, [&] { morvane_device_read_done(list); });
    EXPECT_EQ(list->open, 0);
    EXPECT_EQ(list->parameters.readUntilDoneThread, nullptr);
}

}  // namespace
