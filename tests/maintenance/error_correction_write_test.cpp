// Writing the error-correction table: the sequence around the write, its
// time-out and failure paths (which return the pad to pen mode), and the
// device identifier that follows the new table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "maintenance/maintenance_test_support.h"
#include "morvane/morvane-maintenance.h"
#include "sim/sim_identity.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;
using morvane::sim::SimPad;
using morvane::testing::steps;
using Steps = std::vector<std::string>;

class ErrorCorrectionWrite : public morvane::sim::SimFixture {
  protected:
    static morvane_hid_feature_error_correction_table table() {
        morvane_hid_feature_error_correction_table table{};
        table.report_id = 0;  // ignored
        for (size_t i = 0; i < sizeof table.data; ++i)
            table.data[i] = static_cast<uint8_t>(i * 7 + 3);
        return table;
    }

    // From the pad's switch to command mode on, its report buffer stays
    // locked for `reads` status reads.
    void lock_report_buffer_after_command_mode(int reads) {
        pad->install(10, morvane::sim::ReportHandler{
                             nullptr, [reads](SimPad &p, std::span<const uint8_t> bytes) {
                                 p.store(10, bytes);
                                 if (bytes[1] == MORVANE_RUNMODE_COMMAND)
                                     p.script_interlock(morvane::sim::kReportBuffer, reads);
                                 return true;
                             }});
    }
};

TEST_F(ErrorCorrectionWrite, TheTableIsWrittenInCommandModeAndThePadReturnsToPenMode) {
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 26", "set 10:2"}));

    const auto sent = pad->last(Direction::Set, 26);
    ASSERT_EQ(sent->bytes.size(), 2049u);
    EXPECT_EQ(sent->bytes[0], 26);
    const morvane_hid_feature_error_correction_table expected = table();
    EXPECT_EQ(std::memcmp(sent->bytes.data() + 1, expected.data, sizeof expected.data), 0);
}

TEST_F(ErrorCorrectionWrite, TheIdentifierFollowsTheNewTable) {
    uint8_t *before = morvane_get_device_uuid(device);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_SUCCESS);

    const morvane_hid_feature_error_correction_table read =
        morvane_get_error_correction_table(device);
    const morvane_hid_feature_error_correction_table expected = table();
    EXPECT_EQ(std::memcmp(read.data, expected.data, sizeof expected.data), 0);

    // A second pad holding the same table has the same identifier.
    std::shared_ptr<SimPad> twin;
    morvane_device *twin_device = attach_pad(morvane::sim::Profile::default_pad(), true, &twin);
    ASSERT_NE(twin_device, nullptr);
    morvane::sim::set_error_correction_data(*twin, std::span<const uint8_t>(expected.data));
    uint8_t *after = morvane_get_device_uuid(device);
    uint8_t *twin_uuid = morvane_get_device_uuid(twin_device);
    ASSERT_NE(after, nullptr);
    ASSERT_NE(twin_uuid, nullptr);
    EXPECT_NE(std::memcmp(before, after, 16), 0);
    EXPECT_EQ(std::memcmp(after, twin_uuid, 16), 0);
    morvane_free_device_uuid(before);
    morvane_free_device_uuid(after);
    morvane_free_device_uuid(twin_uuid);
}

TEST_F(ErrorCorrectionWrite, AFailedDiscardDoesNotStopTheWrite) {
    pad->fail_nth_set(172, 1);
    pad->fail_nth_set(115, 1);
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad),
              (Steps{"set 172 failed", "set 115 failed", "set 10:0", "set 26", "set 10:2"}));
}

TEST_F(ErrorCorrectionWrite, AFailedSwitchToCommandModeDoesNotStopTheWrite) {
    pad->fail_nth_set(10, 1);
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0 failed", "set 26", "set 10:2"}));
}

// The discard and the switch to command mode went out before the wait
// timed out; the pad is then put back in pen mode.
TEST_F(ErrorCorrectionWrite, AnInterlockTimeOutWritesNoTableAndReturnsToPenMode) {
    // Locked through the run-mode write's closing wait (500 polls) and the
    // table's wait (2200 polls); free again for the return to pen mode.
    lock_report_buffer_after_command_mode(500 + 2200);
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 10:2"}));
    EXPECT_EQ(pad->count(Direction::Set, 26), 0u);
    EXPECT_EQ(sleeps(), 500 + 2200);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem waiting for firmware interlock: device didn't respond in time, sleep: "
                 "2200, requested interlock: 1, Returned status: 1");
}

TEST_F(ErrorCorrectionWrite, AFailedWriteReturnsToPenModeAndKeepsItsText) {
    pad->fail_nth_set(26, 1);
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 26 failed", "set 10:2"}));
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 26");
}

TEST_F(ErrorCorrectionWrite, AFailedReturnToPenModeDoesNotHideTheWritesFailure) {
    pad->fail_nth_set(26, 1);
    pad->fail_nth_set(10, 2);
    EXPECT_EQ(morvane_set_error_correction(device, table()), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 26 failed", "set 10:2 failed"}));
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 26");
}

}  // namespace
