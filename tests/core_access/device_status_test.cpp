// The device-status report: reader, printer and clearing the pad's error.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "morvane/morvane-status.h"
#include "support/output_capture.h"
#include "support/sim_fixture.h"

namespace morvane::sim {
namespace {

// Each test loads the status the simulated pad returns for report 13 and then reads it through the
// library.
class DeviceStatusTest : public SimFixture {
  protected:
    // Stores the status bytes the pad reports from now on.
    void store_status(const std::vector<std::pair<size_t, uint8_t>> &bytes,
                      const std::string &error_info = "") {
        // The report is 73 bytes: id 13 in byte 0, flag and number bytes 1 to 8, and up to 64
        // bytes of error text from byte 9, since 9 + 64 = 73.
        std::vector<uint8_t> status(73, 0);
        status[0] = 13;
        for (const auto &[offset, value] : bytes) status[offset] = value;
        // Text beyond 64 bytes is cut. Shorter text leaves zeros after it, but exactly 64 bytes
        // leaves the field with no terminating NUL.
        std::memcpy(status.data() + 9, error_info.data(), std::min<size_t>(error_info.size(), 64));
        pad->store(13, status);
    }

    std::string printed(morvane_hid_feature_device_status *status) {
        // Everything the printer writes to stdout is captured until finish() returns it as a
        // string.
        morvane::testing::OutputCapture captured(STDOUT_FILENO);
        morvane_print_device_status(status);
        return captured.finish();
    }
};

// Checks every byte of the record, padding included, so a reader that left any byte stale would
// fail.
bool all_zero(const morvane_hid_feature_device_status &status) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&status);
    for (size_t i = 0; i < sizeof status; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST_F(DeviceStatusTest, DecodesEveryMember) {
    // Byte 1 is 0x11, bits 0 and 4. Byte 2 is 0x03, bits 0 and 1. Byte 3 is 0x3F, the six lock
    // bits. Bytes 5 and 6 give 0x1234, and bytes 7 and 8 give last_error 0x0102, low byte first.
    store_status(
        {{1, 0x11}, {2, 0x03}, {3, 0x3F}, {4, 0xA5}, {5, 0x34}, {6, 0x12}, {7, 0x02}, {8, 0x01}},
        "pen lost");
    const morvane_hid_feature_device_status status = morvane_get_device_status(device);
    EXPECT_EQ(status.report_id, 13);
    EXPECT_EQ(status.is_initializing, 1);
    EXPECT_EQ(status.is_idle, 1);
    EXPECT_EQ(status.calibration_required, 1);
    EXPECT_EQ(status.is_calibrating, 1);
    EXPECT_EQ(status.all_output_commands_locked, 1);
    EXPECT_EQ(status.operating_mode_commands_locked, 1);
    EXPECT_EQ(status.region_commands_locked, 1);
    EXPECT_EQ(status.screen_commands_locked, 1);
    EXPECT_EQ(status.display_commands_locked, 1);
    EXPECT_EQ(status.calibration_commands_locked, 1);
    EXPECT_EQ(status.reserved1, 0xA5);
    EXPECT_EQ(status.reserved2, 0x1234);
    EXPECT_EQ(status.last_error, 0x0102);
    EXPECT_STREQ(status.error_info, "pen lost");
    // The read requests the full 73-byte report.
    EXPECT_EQ(pad->last(Direction::Get, 13)->length, 73u);
}

// Where one flag lives: its byte, the bit mask within that byte, and the record member that must
// reflect it.
struct FlagCase {
    size_t byte;
    uint8_t value;
    uint8_t morvane_hid_feature_device_status::*member;
};

void PrintTo(const FlagCase &c, std::ostream *os) {
    *os << "byte " << c.byte << " bit value " << int(c.value);
}

class StatusFlagTest : public DeviceStatusTest, public ::testing::WithParamInterface<FlagCase> {};

// Each flag is its own bit and reads as 0 or 1; the other bits of its byte
// do not leak into it.
TEST_P(StatusFlagTest, EachFlagIsOneBit) {
    const FlagCase c = GetParam();
    // First only the flag's bit is set, so the member must read 1.
    store_status({{c.byte, c.value}});
    morvane_hid_feature_device_status status;
    morvane_get_device_status_ref(device, &status);
    EXPECT_EQ(status.*c.member, 1);
    // Then every other bit of the byte is set but this one, so the member must read 0.
    store_status({{c.byte, static_cast<uint8_t>(~c.value)}});
    morvane_get_device_status_ref(device, &status);
    EXPECT_EQ(status.*c.member, 0);
}

using S = morvane_hid_feature_device_status;
INSTANTIATE_TEST_SUITE_P(Bits, StatusFlagTest,
                         ::testing::Values(FlagCase{1, 0x01, &S::is_initializing},
                                           FlagCase{1, 0x10, &S::is_idle},
                                           FlagCase{2, 0x01, &S::calibration_required},
                                           FlagCase{2, 0x02, &S::is_calibrating},
                                           FlagCase{3, 0x01, &S::all_output_commands_locked},
                                           FlagCase{3, 0x02, &S::operating_mode_commands_locked},
                                           FlagCase{3, 0x04, &S::region_commands_locked},
                                           FlagCase{3, 0x08, &S::screen_commands_locked},
                                           FlagCase{3, 0x10, &S::display_commands_locked},
                                           FlagCase{3, 0x20, &S::calibration_commands_locked}));

TEST_F(DeviceStatusTest, FailedReadGivesAllZeroInBothFormsAndLogsNothingExtra) {
    // Every status read now fails. Both the returning form and the _ref form must yield an
    // all-zero record.
    pad->fail_status_reads(true);
    const morvane_hid_feature_device_status by_value = morvane_get_device_status(device);
    EXPECT_TRUE(all_zero(by_value));
    morvane_hid_feature_device_status by_ref;
    // Prefilling with 0xAB makes any byte the _ref form leaves untouched show up as nonzero.
    std::memset(&by_ref, 0xAB, sizeof by_ref);
    morvane_get_device_status_ref(device, &by_ref);
    EXPECT_TRUE(all_zero(by_ref));
    EXPECT_TRUE(log.messages(MORVANE_DEBUG_LEVEL_WARNING).empty());
}

TEST_F(DeviceStatusTest, PrinterWritesItsLinesExactly) {
    // Byte 7 sets last_error to 9 and byte 3 sets every lock flag. The expected text shows the
    // printer lists neither of them, pads labels to 24 columns, and prints reserved1 in two hex
    // digits and reserved2 in four.
    store_status({{1, 0x10}, {2, 0x01}, {3, 0x3F}, {4, 0x05}, {5, 0x34}, {6, 0x12}, {7, 9}},
                 "Calibration lost");
    morvane_hid_feature_device_status status = morvane_get_device_status(device);
    EXPECT_EQ(printed(&status),
              "morvane_hid_feature_device_status:\n"
              "               report_id = 13\n"
              "         is_initializing = 0\n"
              "                 is_idle = 1\n"
              "    calibration_required = 1\n"
              "          is_calibrating = 0\n"
              "               reserved1 = 0x05\n"
              "               reserved2 = 0x1234\n"
              "               errorInfo = \"Calibration lost\"\n");
}

TEST_F(DeviceStatusTest, PrinterOfNullPrintsHeaderAndNull) {
    EXPECT_EQ(printed(nullptr), "morvane_hid_feature_device_status:\n  NULL\n");
}

TEST_F(DeviceStatusTest, PrinterStopsAtTheEndOfAFullErrorInfo) {
    // Sixty-four characters fill error_info with no NUL, so the printer must stop at the field's
    // size.
    const std::string full(64, 'e');
    store_status({}, full);
    // The record sits between guard bytes, so a printer that ran past the
    // field would print the guard's 'X'.
    struct {
        morvane_hid_feature_device_status status;
        char guard[8];
    } guarded;
    // Filling the whole block with 'X' leaves the guard bytes as 'X' after the read overwrites the
    // record.
    std::memset(&guarded, 'X', sizeof guarded);
    morvane_get_device_status_ref(device, &guarded.status);
    // Confirms the field really holds all 64 characters with no terminator before anything is
    // printed.
    ASSERT_EQ(std::memcmp(guarded.status.error_info, full.data(), 64), 0);
    const std::string out = printed(&guarded.status);
    EXPECT_NE(out.find("               errorInfo = \"" + full + "\"\n"), std::string::npos) << out;
}

TEST_F(DeviceStatusTest, ClearLastErrorWritesAZeroReportWithoutWaiting) {
    // The report-buffer and region interlock flags stay busy for every poll. Clearing must still
    // succeed, which shows it does not wait on the interlock.
    pad->script_interlock(kReportBuffer | kRegion, -1);
    EXPECT_EQ(morvane_clear_last_error(device), MORVANE_CODE_SUCCESS);
    // The expected write is a 73-byte report that is zero except for id 13 in byte 0.
    std::vector<uint8_t> expected(73, 0);
    expected[0] = 13;
    EXPECT_EQ(pad->last(Direction::Set, 13)->bytes, expected);
    EXPECT_EQ(pad->status_reads(), 0);
}

TEST_F(DeviceStatusTest, ClearLastErrorEmptiesThePadsError) {
    // is_idle in byte 1 must survive the clear, while last_error and the text must come back
    // empty.
    store_status({{1, 0x10}, {7, 0x22}}, "jam");
    ASSERT_EQ(morvane_clear_last_error(device), MORVANE_CODE_SUCCESS);
    const morvane_hid_feature_device_status status = morvane_get_device_status(device);
    EXPECT_EQ(status.last_error, 0);
    EXPECT_STREQ(status.error_info, "");
    EXPECT_EQ(status.is_idle, 1);
}

TEST_F(DeviceStatusTest, ClearLastErrorFailsWhenTheWriteFails) {
    // Makes the first write of report 13 fail. The driver's failure text must become the library's
    // last error.
    pad->fail_nth_set(13, 1);
    EXPECT_EQ(morvane_clear_last_error(device), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 13");
}

}  // namespace
}  // namespace morvane::sim
