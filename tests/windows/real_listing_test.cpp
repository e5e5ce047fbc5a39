// Listing, opening and the report calls of "REAL" against the fake system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/windows/real_driver.h"
#include "support/sim_log_capture.h"
#include "windows/logic_fixture.h"

namespace morvane::windows::testing {
namespace {

// Puts three copies of the fixture's pad ahead of it: one of vendor 1, one with the skipped
// product id, and one that cannot be opened. Listing must leave all three out.
class ListingTest : public LogicTest {
  protected:
    void SetUp() override {
        LogicTest::SetUp();
        FakeInterface foreign = fake.interfaces[0];
        foreign.path = "\\\\?\\hid#vid_0001&pid_0001#f";
        foreign.vendor = 1;
        FakeInterface skipped = fake.interfaces[0];
        skipped.path = pad_path("pid_skipped");
        skipped.product = MORVANE_SKIPPED_PRODUCT_ID;
        FakeInterface unopenable = fake.interfaces[0];
        unopenable.path = pad_path("pid_0001#busy");
        unopenable.opens = false;
        // Inserting at the front keeps the real pad last, which later tests rely on through
        // fake.interfaces.back().
        fake.interfaces.insert(fake.interfaces.begin(), {foreign, skipped, unopenable});
    }
};

TEST_F(ListingTest, ListsOnlyOurPadsWithTheirTexts) {
    morvane_device *list = nullptr;
    ASSERT_EQ(morvane_real_list_devices(&morvane_real_driver, &list), MORVANE_CODE_SUCCESS);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(std::string(list->path), pad_path());
    EXPECT_STREQ(list->manufacturer, "Maker");
    EXPECT_STREQ(list->model, "Pad");
    EXPECT_EQ(list->vendor_id, MORVANE_USB_VENDOR_ID);
    EXPECT_EQ(list->driver, &morvane_real_driver);
    morvane_free_device_list(list);
    // Listing closes every handle it opened, including those of the skipped devices.
    EXPECT_EQ(fake.open_handles(), 0);
}

// A user whose pad is not listed finds in the log which vendor was looked
// for, every HID device seen and why it was left out.
TEST_F(ListingTest, TheLogNamesTheVendorEveryDeviceAndWhyADeviceWasSkipped) {
    // A copy whose identifiers cannot be read, placed just before the pad, so it is logged after
    // the busy one.
    FakeInterface unreadable = fake.interfaces.back();
    unreadable.path = pad_path("pid_0001#gone");
    unreadable.attributes_read = false;
    fake.interfaces.insert(fake.interfaces.end() - 1, unreadable);
    // Error 5 and its text make the busy device's line end in "(5): Access is denied.", with the
    // trailing CR LF dropped.
    fake.error_code = 5;
    fake.texts[5] = "Access is denied.\r\n";
    morvane_debug_init("ordavis");
    sim::LogCapture log;
    log.start(MORVANE_DEBUG_LEVEL_INFO);

    morvane_device *list = nullptr;
    ASSERT_EQ(morvane_real_list_devices(&morvane_real_driver, &list), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_count_device_list(list), 1u);
    morvane_free_device_list(list);
    log.stop();
    morvane_debug_destroy();

    // Fills in a format with the path and up to two numbers; b stays 0 when the format uses only
    // one.
    auto text = [](const char *format, const std::string &path, unsigned a, unsigned b = 0) {
        char line[256];
        std::snprintf(line, sizeof line, format, path.c_str(), a, b);
        return std::string(line);
    };
    const unsigned vendor = MORVANE_USB_VENDOR_ID;
    const unsigned skipped = MORVANE_SKIPPED_PRODUCT_ID;
    const std::string foreign = "\\\\?\\hid#vid_0001&pid_0001#f";
    char first[128];
    std::snprintf(first, sizeof first,
                  "Listing HID devices of vendor 0x%04x (product 0x%04x is skipped)", vendor,
                  skipped);
    const std::vector<std::string> expected = {
        first,
        text("Found HID device: path: %s, vendor: 0x%04x, product: 0x%04x", foreign, 1, 1),
        text("Skipping HID device %s: vendor 0x%04x is not 0x%04x", foreign, 1, vendor),
        text("Found HID device: path: %s, vendor: 0x%04x, product: 0x%04x", pad_path("pid_skipped"),
             vendor, skipped),
        text("Skipping HID device %s: product 0x%04x is the skipped product",
             pad_path("pid_skipped"), skipped),
        "Skipping HID device that cannot be opened: " + pad_path("pid_0001#busy") +
            " (5): Access is denied.",
        "Skipping HID device whose identifiers cannot be read: " + pad_path("pid_0001#gone"),
        text("Found HID device: path: %s, vendor: 0x%04x, product: 0x%04x", pad_path(), vendor, 1),
    };
    // ElementsAreArray demands exactly these INFO lines in this order, with no others.
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_INFO), ::testing::ElementsAreArray(expected));
}

TEST_F(ListingTest, FailuresHandOutNothingAndLeakNothing) {
    morvane_device *list = nullptr;
    // Opening the device information set fails with error 5. That message, unlike the later one,
    // ends in a newline.
    fake.set_opens = false;
    fake.error_code = 5;
    EXPECT_EQ(morvane_real_list_devices(&morvane_real_driver, &list), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Unable to open device information set (e.g. SetupDiGetClassDevs() call "
                 "failed): 5\n");
    fake.set_opens = true;
    // The detail query is made to fail partway through, after one more pad is added. The listing
    // then fails, hands back a null list and leaves no handle open.
    fake.detail_fails_at = 4;
    fake.interfaces.push_back(fake.interfaces.back());
    fake.texts[5] = "Access is denied.\r\n";
    EXPECT_EQ(morvane_real_list_devices(&morvane_real_driver, &list), MORVANE_CODE_ERROR);
    EXPECT_EQ(list, nullptr);
    EXPECT_STREQ(morvane_get_last_error(), "Windows reported an error (5): Access is denied.");
    EXPECT_EQ(fake.open_handles(), 0);
}

// A get shorter than the 16-byte feature length goes through a 16-byte buffer, and only the
// caller's 4 bytes are copied back. The 32-byte set is longer than the report length, so it passes
// 32, giving lengths {16, 32}.
TEST_F(ListingTest, ShortFeatureCallsGoThroughABufferOfTheReportLength) {
    fake.interfaces.back().lengths.feature = 16;
    start();
    morvane_device *pad = open_pad();
    ASSERT_NE(pad, nullptr);
    uint8_t small[4] = {7, 0, 0, 0};
    uint8_t guard = 0xEE;
    ASSERT_EQ(pad->driver->get_feature_report(pad, small, sizeof small), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(small[3], 3);  // copied back up to the caller's length only
    EXPECT_EQ(guard, 0xEE);
    uint8_t large[32] = {7};
    ASSERT_EQ(pad->driver->set_feature_report(pad, large, sizeof large), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(fake.feature_lengths, (std::vector<size_t>{16, 32}));
}

TEST_F(ListingTest, CloseReleasesEveryHandle) {
    start();
    morvane_device *pad = open_pad();
    ASSERT_NE(pad, nullptr);
    // An open pad holds three handles of the fake, and the close must release all of them.
    EXPECT_EQ(fake.open_handles(), 3);
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(fake.open_handles(), 0);
    EXPECT_EQ(fake.closes_of_unknown_handles(), 0);
}

}  // namespace
}  // namespace morvane::windows::testing
