// The run mode: a write of report 10 between two report-buffer waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/morvane-status.h"
#include "support/sim_fixture.h"

namespace morvane::sim {
namespace {

// Adds nothing to SimFixture; each test drives the simulated pad through the fixture's device, pad
// and sleeps() members.
class RunModeTest : public SimFixture {};

using Seq = std::vector<std::pair<Direction, uint8_t>>;

// The last-error text expected when the report-buffer interlock never clears: the wait gives up
// after 500 status reads with one sleep after each.
const std::string kTimeOut500 =
    "Problem waiting for firmware interlock: device didn't respond in time, sleep: 500, "
    "requested interlock: 1, Returned status: 1";

// With the pad idle, each of the two waits clears on its first status read (report 13), so no
// sleep happens. The report-10 bytes are the report number then a value that follows the mode: 18
// here, 4 for AUTOTOUCH and 20 for PENCONTINUOUS below.
TEST_F(RunModeTest, WritesTheModeBetweenTwoWaits) {
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_PENSTREAM), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->sequence(false),
              (Seq{{Direction::Get, 13}, {Direction::Set, 10}, {Direction::Get, 13}}));
    EXPECT_EQ(pad->last(Direction::Set, 10)->bytes, (std::vector<uint8_t>{10, 18}));
    EXPECT_EQ(sleeps(), 0);
}

// Three busy reads then a clear one before the write, plus one clear read after it, give 5 status
// reads and 3 sleeps. sequence() without false lists only the Set, while sequence(false) also
// lists the status Gets.
TEST_F(RunModeTest, WaitsForTheReportBufferBeforeWriting) {
    pad->script_interlock(kReportBuffer, 3);
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_COMMAND), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->status_reads(), 5);
    EXPECT_EQ(sleeps(), 3);
    EXPECT_EQ(pad->sequence(), (Seq{{Direction::Set, 10}}));
}

// -1 keeps the interlock busy for good, so the first wait spends all 500 reads and sleeps, and the
// Set of report 10 is never sent.
TEST_F(RunModeTest, StuckReportBufferBeforeTheWriteSendsNothing) {
    pad->script_interlock(kReportBuffer, -1);
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_PEN), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->status_reads(), 500);
    EXPECT_EQ(sleeps(), 500);
    EXPECT_EQ(pad->count(Direction::Set, 10), 0u);
    EXPECT_EQ(morvane_get_last_error(), kTimeOut500);
}

// The handler refuses the write and scripts two busy reads, so the second wait still runs: 2 busy
// Gets and 1 clear Get after the Set, with 2 sleeps. The call returns an error carrying the
// refusal's text.
TEST_F(RunModeTest, FailedWriteStillWaitsAfterwards) {
    // The pad refuses the write and is busy for a while after it.
    pad->install(10, ReportHandler{nullptr, [](SimPad &p, std::span<const uint8_t>) {
                                       p.script_interlock(kReportBuffer, 2);
                                       return false;
                                   }});
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_TOUCH), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->sequence(false), (Seq{{Direction::Get, 13},
                                         {Direction::Set, 10},
                                         {Direction::Get, 13},
                                         {Direction::Get, 13},
                                         {Direction::Get, 13}}));
    EXPECT_EQ(sleeps(), 2);
    EXPECT_EQ(morvane_get_last_error(), std::string("Pad refused report 10"));
}

// fail_nth_set fails the first Set of report 10 without making the pad busy, so one clear Get
// follows it, and the Set is recorded as not ok.
TEST_F(RunModeTest, InjectedWriteFailureStillWaitsAfterwards) {
    pad->fail_nth_set(10, 1);
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_TOUCH), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->sequence(false),
              (Seq{{Direction::Get, 13}, {Direction::Set, 10}, {Direction::Get, 13}}));
    EXPECT_FALSE(pad->last(Direction::Set, 10)->ok);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 10");
}

// The handler stores the bytes and accepts them, then locks the buffer for good. That gives 1
// status read before the write and 500 after it, and the timeout error, although the mode reached
// the pad.
TEST_F(RunModeTest, TimeOutAfterAGoodWriteIsAnError) {
    // The pad takes the write, then keeps its report buffer locked.
    pad->install(10, ReportHandler{nullptr, [](SimPad &p, std::span<const uint8_t> bytes) {
                                       p.store(10, bytes);
                                       p.script_interlock(kReportBuffer, -1);
                                       return true;
                                   }});
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_AUTOTOUCH), MORVANE_CODE_ERROR);
    EXPECT_TRUE(pad->last(Direction::Set, 10)->ok);
    EXPECT_EQ(pad->stored(10), (std::vector<uint8_t>{10, 4}));
    EXPECT_EQ(pad->status_reads(), 1 + 500);
    EXPECT_EQ(sleeps(), 500);
    EXPECT_EQ(morvane_get_last_error(), kTimeOut500);
}

// Legacy firmware skips both waits: even with the interlock stuck, the call succeeds with no
// status read. The setting is turned off again right after the call, so later tests in the process
// don't inherit it.
TEST_F(RunModeTest, LegacyModeWritesWithoutAnyStatusRead) {
    morvane_set_legacy_firmware(0, 1);
    pad->script_interlock(kReportBuffer, -1);
    EXPECT_EQ(morvane_set_run_mode(device, MORVANE_RUNMODE_PENCONTINUOUS), MORVANE_CODE_SUCCESS);
    morvane_set_legacy_firmware(0, 0);
    EXPECT_EQ(pad->status_reads(), 0);
    EXPECT_EQ(pad->last(Direction::Set, 10)->bytes, (std::vector<uint8_t>{10, 20}));
}

}  // namespace
}  // namespace morvane::sim
