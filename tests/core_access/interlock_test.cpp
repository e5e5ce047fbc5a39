// The firmware interlock wait and the legacy-firmware switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/morvane-status.h"
#include "support/sim_fixture.h"

namespace morvane::sim {
namespace {

// morvane_set_legacy_firmware takes no device, so it is switched off after each test to keep
// legacy mode from reaching the next one.
class InterlockTest : public SimFixture {
  protected:
    void TearDown() override {
        morvane_set_legacy_firmware(0, 0);
        SimFixture::TearDown();
    }
};

// The library's time-out message as a printf format, filled in by time_out_text.
const char kTimeOut[] =
    "Problem waiting for firmware interlock: device didn't respond in time, sleep: %u, requested "
    "interlock: %u, Returned status: %u";

std::string time_out_text(int sleep, int requested, int status) {
    char text[256];
    // The text shows the numbers unsigned, as the pad's flags are.
    std::snprintf(text, sizeof text, kTimeOut, static_cast<unsigned>(sleep),
                  static_cast<unsigned>(requested), static_cast<unsigned>(status));
    return text;
}

TEST_F(InterlockTest, ClearOnTheFirstPollTookZero) {
    // The budget is 100 and the mask is the region flag. A clear first poll returns 1 after one
    // status read, no sleep, and took 0.
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_REGION), 1);
    EXPECT_EQ(pad->status_reads(), 1);
    EXPECT_EQ(sleeps(), 0);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              std::vector<std::string>{"Firmware interlock successfully waited for, sleep: 100, "
                                       "requested interlock: 4, returned status: 0, took: 0"});
}

TEST_F(InterlockTest, ClearOnTheThirdPollTookTwo) {
    // The report-buffer flag stays busy for 2 polls and then clears. That makes 3 reads and 2
    // sleeps, and took counts the 2 sleeps.
    pad->script_interlock(kReportBuffer, 2);
    EXPECT_EQ(wait_for_interlock(device, 500, INTERLOCK_REPORTBUFFER), 1);
    EXPECT_EQ(pad->status_reads(), 3);
    EXPECT_EQ(sleeps(), 2);
    EXPECT_EQ(slept_us(), 2000) << "each poll sleeps 1 ms";
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              std::vector<std::string>{"Firmware interlock successfully waited for, sleep: 500, "
                                       "requested interlock: 1, returned status: 0, took: 2"});
}

TEST_F(InterlockTest, OtherBusyFlagsDoNotHoldTheWaitAndAreReported) {
    // The requested mask is 4 | 32 = 36. The busy word is 24, which shares no bit with 36, so the
    // wait succeeds at once yet still logs the 24.
    pad->script_interlock(kDisplay | kScreen, -1);
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_REGION | INTERLOCK_CALIBRATE), 1);
    EXPECT_EQ(sleeps(), 0);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              std::vector<std::string>{"Firmware interlock successfully waited for, sleep: 100, "
                                       "requested interlock: 36, returned status: 24, took: 0"});
}

TEST_F(InterlockTest, StuckLockPollsExactlySleepTimesThenTimesOut) {
    // Region and screen stay busy. After 100 polls, each followed by a sleep, the wait gives up
    // and reports requested 12 and status 12.
    pad->script_interlock(kRegion | kScreen, -1);
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_REGION | INTERLOCK_SCREEN), 0);
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_EQ(sleeps(), 100) << "the last failed poll sleeps too";
    EXPECT_EQ(pad->sequence().size(), 0u) << "nothing but status polls";
    EXPECT_EQ(morvane_get_last_error(), time_out_text(100, 12, 12));
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              std::vector<std::string>{"Error reported: " + time_out_text(100, 12, 12)});
    // A time-out logs only the warning and never the success line.
    EXPECT_TRUE(log.messages(MORVANE_DEBUG_LEVEL_INFO).empty());
}

TEST_F(InterlockTest, TimeOutReportsTheLastFlagWord) {
    pad->script_interlock(kCalibrate, -1);
    pad->script_interlock(kRegion, 2);
    // The time-out text carries the flags from the final poll, 32.
    EXPECT_EQ(wait_for_interlock(device, 3, INTERLOCK_CALIBRATE), 0);
    EXPECT_EQ(morvane_get_last_error(), time_out_text(3, 32, 32));
}

class NoBudgetTest : public InterlockTest, public ::testing::WithParamInterface<int> {};

// A zero or negative budget makes no poll at all. The wait times out at once, and the reported
// status is 0.
TEST_P(NoBudgetTest, NoStatusReadAndATimeOutWithStatusZero) {
    const int budget = GetParam();
    pad->script_interlock(kReportBuffer, -1);
    EXPECT_EQ(wait_for_interlock(device, budget, INTERLOCK_REPORTBUFFER), 0);
    EXPECT_EQ(pad->status_reads(), 0);
    EXPECT_EQ(sleeps(), 0);
    EXPECT_EQ(morvane_get_last_error(), time_out_text(budget, 1, 0));
}

// gtest parameter names cannot contain '-', so negative budgets become Minus1 and Minus500.
INSTANTIATE_TEST_SUITE_P(Budgets, NoBudgetTest, ::testing::Values(0, -1, -500),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("Zero")
                                                    : "Minus" + std::to_string(-info.param);
                         });

TEST_F(InterlockTest, FailedStatusReadCountsAsClearAndIsLogged) {
    // A failed status read counts as clear. It is logged at FINE with its reason, and then the
    // usual success line reports status 0.
    pad->fail_status_reads(true);
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_REPORTBUFFER), 1);
    EXPECT_EQ(pad->status_reads(), 1);
    EXPECT_EQ(sleeps(), 0);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_FINE),
              std::vector<std::string>{"Unable to read device status while waiting for firmware "
                                       "interlock, treating it as clear: Status report could not "
                                       "be read."});
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_INFO),
              std::vector<std::string>{"Firmware interlock successfully waited for, sleep: 100, "
                                       "requested interlock: 1, returned status: 0, took: 0"});
}

TEST_F(InterlockTest, LegacyModeMakesNoStatusReadUntilSwitchedOff) {
    pad->script_interlock(kReportBuffer, -1);
    // A nonzero second argument turns legacy mode on. log.clear() then drops any lines the switch
    // itself wrote.
    morvane_set_legacy_firmware(7, 1);
    log.clear();
    // In legacy mode the wait returns 1 with no status read and no log line, even with a zero
    // budget.
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_REPORTBUFFER), 1);
    EXPECT_EQ(wait_for_interlock(device, 0, INTERLOCK_REPORTBUFFER), 1);
    EXPECT_EQ(pad->status_reads(), 0);
    EXPECT_TRUE(log.lines().empty()) << "no log line at all";

    // Switched off, polling resumes: a stuck flag with budget 5 costs 5 reads and ends in a
    // time-out.
    morvane_set_legacy_firmware(0, 0);
    EXPECT_EQ(wait_for_interlock(device, 5, INTERLOCK_REPORTBUFFER), 0);
    EXPECT_EQ(pad->status_reads(), 5);
}

TEST_F(InterlockTest, AnyNonzeroLegacyValueSwitchesLegacyModeOn) {
    // 0x80 as a char may be negative, and the first argument is 0. Legacy mode still turns on
    // because the second argument is nonzero.
    morvane_set_legacy_firmware(0, static_cast<char>(0x80));
    pad->script_interlock(kScreen, -1);
    EXPECT_EQ(wait_for_interlock(device, 100, INTERLOCK_SCREEN), 1);
    EXPECT_EQ(pad->status_reads(), 0);
}

// Only the leaving line is logged, once after success and once after time-out, with no entering
// line.
TEST_F(InterlockTest, LogsItsExitButNoEntry) {
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    ASSERT_EQ(wait_for_interlock(device, 10, INTERLOCK_REGION), 1);
    pad->script_interlock(kRegion, -1);
    ASSERT_EQ(wait_for_interlock(device, 1, INTERLOCK_REGION), 0);
    std::vector<std::string> own;
    for (const LogLine &line : log.lines())
        if (line.function == "wait_for_interlock" && line.level == MORVANE_DEBUG_LEVEL_FINEST)
            own.push_back(line.message);
    EXPECT_EQ(own, (std::vector<std::string>{"<== Leaving Function", "<== Leaving Function"}));
}

}  // namespace
}  // namespace morvane::sim
