// The "SIM" driver under the library, through the test fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/feature_access.h"
#include "support/sim_fixture.h"

namespace morvane::sim {
namespace {

// The fixture's shortcut open itself is under test here.
class SimDriverTest : public SimFixture {
  protected:
    // Opens the fixture's device without the region table, which is why the device's regions stay
    // null in the open test below.
    bool open_without_region_table() const override { return true; }
};

// Checks the state registration leaves the driver in. The library counts two registered drivers in
// this binary.
TEST_F(SimDriverTest, RegisteredAndStartedUnderItsName) {
    EXPECT_STREQ(driver()->get_name(), "SIM");
    EXPECT_EQ(driver()->initialized, 1);
    EXPECT_NE(driver()->report_error, nullptr) << "filled by registration";
    EXPECT_EQ(morvane_get_driver_count(), 2u);
}

// pad_of maps a listed record back to the SimPad behind it, and maps a null record to null.
TEST_F(SimDriverTest, ListedRecordDescribesThePad) {
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->path, "sim:0");
    EXPECT_EQ(device->vendor_id, 0x1d5f);
    EXPECT_EQ(device->product_id, 0x0101);
    EXPECT_STREQ(device->model, "Simulated Pad");
    EXPECT_STREQ(device->manufacturer, "Morvane");
    EXPECT_EQ(device->driver, driver());
    EXPECT_EQ(pad_of(device), pad.get());
    EXPECT_EQ(pad_of(nullptr), nullptr);
}

// These values match the pad's stored report 100, {100, 240,0, 64,0, 1, 40, 8, 3, 20}: width 240
// and height 64 as 16-bit little-endian values, 3 regions and captions of up to 20.
// firmware_version[2] is 87, byte 6 of the stored report 22.
TEST_F(SimDriverTest, FixtureOpensWithDisplayInformationAndVersion) {
    EXPECT_EQ(device->open, 1);
    EXPECT_EQ(device->display_info.report_id, 100);
    EXPECT_EQ(device->display_info.width, 240);
    EXPECT_EQ(device->display_info.height, 64);
    EXPECT_EQ(device->display_info.region_count, 3);
    EXPECT_EQ(device->display_info.max_caption_length, 20);
    EXPECT_EQ(device->version_info.report_id, 22);
    EXPECT_EQ(device->version_info.firmware_version[2], 87);
    EXPECT_EQ(device->regions, nullptr);
    EXPECT_TRUE(pad->log().empty()) << "the fixture's own reads are not in the test's log";
    EXPECT_EQ(sleeps(), 0);
}

// A pad built from the legacy profile is listed under its own path and backed by a separate
// SimPad.
TEST_F(SimDriverTest, SecondPadIsListedAfterTheFirst) {
    Profile other = Profile::legacy();
    std::shared_ptr<SimPad> second;
    morvane_device *record = attach_pad(other, true, &second);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->path, "sim:legacy");
    EXPECT_EQ(pad_of(record), second.get());
    EXPECT_NE(second.get(), pad.get());
}

// The set and the get of report 41 round-trip the same six bytes. sequence() lists only the
// direction and the report id of each access.
TEST_F(SimDriverTest, FeatureReportsReachThePad) {
    uint8_t written[6] = {41, 1, 2, 3, 4, 5};
    EXPECT_EQ(morvane_hid_set_feature_report(device, written, sizeof written),
              MORVANE_CODE_SUCCESS);
    uint8_t read[6] = {41};
    EXPECT_EQ(morvane_hid_get_feature_report(device, read, sizeof read), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(std::memcmp(read, written, sizeof read), 0);
    uint8_t output[3] = {15, 1, 2};
    EXPECT_EQ(morvane_hid_set_output_report(device, output, sizeof output), MORVANE_CODE_SUCCESS);
    using Seq = std::vector<std::pair<Direction, uint8_t>>;
    EXPECT_EQ(pad->sequence(),
              (Seq{{Direction::Set, 41}, {Direction::Get, 41}, {Direction::Output, 15}}));
}

// Report 100 has length 10 on this pad, so a get of 9 bytes is refused. The pad records the
// violation, and the pad's failure text reaches the library's last error.
TEST_F(SimDriverTest, WrongLengthIsRefusedWithTheFailureInTheLastError) {
    allow_violations();
    uint8_t buffer[9] = {100};
    EXPECT_EQ(morvane_hid_get_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Pad refused report 100 of length 9");
    ASSERT_EQ(pad->violations().size(), 1u);
    EXPECT_EQ(pad->violations()[0], "get of report 100 with length 9, the pad's length is 10");
}

// Report 99 is not in the pad's table, so the set is refused before any length check.
TEST_F(SimDriverTest, UndeclaredIdIsRefused) {
    allow_violations();
    uint8_t buffer[2] = {99, 0};
    EXPECT_EQ(morvane_hid_set_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Pad does not declare report 99");
    EXPECT_EQ(pad->violations(), std::vector<std::string>{"set of undeclared report 99"});
}

// The next get of report 22 is made to fail. The 9-byte buffer is that report's declared length,
// so only the injected fault makes it fail.
TEST_F(SimDriverTest, InjectedFailureReachesTheLastError) {
    pad->fail_nth_get(22, 1);
    uint8_t buffer[9] = {22};
    EXPECT_EQ(morvane_hid_get_feature_report(device, buffer, sizeof buffer), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 22");
}

// Collects every report handed to remember_input, copied, in the order they arrive.
std::vector<std::vector<uint8_t>> delivered;
void remember_input(morvane_device *, uint8_t *bytes, size_t length) {
    delivered.emplace_back(bytes, bytes + length);
}

// The first poll delivers only the first queued report and leaves one pending. The second poll
// delivers the other. The third finds the queue empty, still succeeds and delivers nothing.
TEST_F(SimDriverTest, ReadHandsQueuedInputToTheLibrary) {
    // The library's delivery entry is replaced for this test only, so the
    // driver's part is seen on its own.
    delivered.clear();
    // Kept so the library's own delivery entry can be put back before the test ends.
    const auto library_delivery = driver()->input_report;
    driver()->input_report = remember_input;
    pad->push_input({1, 0x01, 0x10, 0x00, 0x20, 0x00});
    pad->push_input({2, 0x00});
    // One report per read poll; a poll with nothing queued delivers nothing.
    EXPECT_EQ(driver()->device_read(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(delivered, (std::vector<std::vector<uint8_t>>{{1, 0x01, 0x10, 0x00, 0x20, 0x00}}));
    EXPECT_EQ(pad->pending_input(), 1u);
    EXPECT_EQ(driver()->device_read(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(driver()->device_read(device), MORVANE_CODE_SUCCESS);
    driver()->input_report = library_delivery;
    EXPECT_EQ(delivered,
              (std::vector<std::vector<uint8_t>>{{1, 0x01, 0x10, 0x00, 0x20, 0x00}, {2, 0x00}}));
    EXPECT_EQ(pad->pending_input(), 0u);

    // Once the pad is unplugged, a read poll fails with the unplugged text.
    pad->unplug();
    EXPECT_EQ(driver()->device_read(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device has been unplugged.");
}

// Clearing the open flag on the record alone is enough for the read to refuse.
TEST_F(SimDriverTest, ReadOfAClosedRecordFails) {
    device->open = 0;
    EXPECT_EQ(driver()->device_read(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is not open.");
}

}  // namespace
}  // namespace morvane::sim
