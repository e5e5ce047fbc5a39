// Firmware pages (report 25) and the download status (29): the bytes sent,
// and success only when the driver answered exactly 1.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "maintenance/maintenance_test_support.h"
#include "morvane/morvane-maintenance.h"
#include "sim/sim_maintenance.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;
using morvane::testing::DriverAnswering;

// Each test drives the library against a simulated pad and reads back what the pad logged; page()
// builds the single page the tests send.
class FirmwareDownload : public morvane::sim::SimFixture {
  protected:
    static morvane_hid_feature_firmware_download page() {
        morvane_hid_feature_firmware_download page{};
        page.report_id = 0;  // ignored: the report goes out as 25
        // Four distinct bytes make the order visible on the wire: 0x12345678 goes out as 78 56 34
        // 12.
        page.address = 0x12345678;
        // Fills the data bytes with 0x80, 0x81 and on; over the 128 bytes the expected layout
        // gives them, this ends at 0xFF without wrapping.
        std::iota(std::begin(page.data), std::end(page.data), uint8_t{0x80});
        page.checksum = 0xC3;
        return page;
    }
};

TEST_F(FirmwareDownload, APageGoesOutAsItsWireLayout) {
    EXPECT_EQ(morvane_set_firmware(device, page()), MORVANE_CODE_SUCCESS);

    const auto sent = pad->last(Direction::Set, 25);
    ASSERT_TRUE(sent.has_value());
    // 134 bytes: the report id, the four address bytes at 1 to 4, the 128 data bytes at 5 to 132,
    // and the checksum last at 133.
    std::vector<uint8_t> expected(134, 0);
    expected[0] = 25;
    expected[1] = 0x78;
    expected[2] = 0x56;
    expected[3] = 0x34;
    expected[4] = 0x12;
    std::iota(expected.begin() + 5, expected.begin() + 133, uint8_t{0x80});
    expected[133] = 0xC3;
    EXPECT_EQ(sent->bytes, expected);

    // Reads the page back as the pad decoded it, so address and checksum are checked on the pad's
    // side too.
    const auto pages = morvane::sim::firmware_pages(*pad);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].address, 0x12345678u);
    EXPECT_EQ(pages[0].checksum, 0xC3);
    // Neither waits nor switches the run mode.
    EXPECT_EQ(pad->sequence(false),
              (std::vector<std::pair<Direction, uint8_t>>{{Direction::Set, 25}}));
}

TEST_F(FirmwareDownload, TheDownloadStatusGoesOutLittleEndian) {
    morvane_hid_feature_download_command_status status{};
    status.report_id = 99;  // ignored
    status.command_status = 0xBEEF;
    EXPECT_EQ(morvane_set_firmware_download_status(device, status), MORVANE_CODE_SUCCESS);
    // 0xBEEF goes out low byte first, as EF BE after the id; the record's own report id plays no
    // part.
    EXPECT_EQ(pad->last(Direction::Set, 29)->bytes, (std::vector<uint8_t>{29, 0xEF, 0xBE}));
    EXPECT_EQ(morvane::sim::download_status(*pad), 0xBEEF);
    EXPECT_EQ(pad->sequence(false),
              (std::vector<std::pair<Direction, uint8_t>>{{Direction::Set, 29}}));
}

TEST_F(FirmwareDownload, AFailedWriteFailsWithTheDriversTextAndNoLineOfItsOwn) {
    // Both failures are armed up front, and each call then meets its own; the texts show that the
    // last error is the driver's text unchanged.
    pad->fail_nth_set(25, 1);
    pad->fail_nth_set(29, 1);
    EXPECT_EQ(morvane_set_firmware(device, page()), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 25");
    EXPECT_EQ(morvane_set_firmware_download_status(device, {}), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 29");
    // No warning line is logged, and the failed page never reaches the pad's store.
    EXPECT_TRUE(log.messages(MORVANE_DEBUG_LEVEL_WARNING).empty());
    EXPECT_TRUE(morvane::sim::firmware_pages(*pad).empty());
}

// Only an answer of exactly 1 is success for these two reports.
TEST_F(FirmwareDownload, ADriverAnswerOtherThanOneIsAFailure) {
    // While this object lives, accepted writes answer 2 instead of 1.
    DriverAnswering answering(device, 2);
    EXPECT_EQ(morvane_set_firmware(device, page()), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_set_firmware_download_status(device, {}), MORVANE_CODE_ERROR);
    // The pad did take both.
    EXPECT_EQ(morvane::sim::firmware_pages(*pad).size(), 1u);
    EXPECT_TRUE(morvane::sim::download_status(*pad).has_value());
}

}  // namespace
