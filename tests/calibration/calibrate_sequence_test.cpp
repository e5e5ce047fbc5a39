// Calibration start, cancel and state through the simulated pad: the
// reports in the order the pad saw them, the interlock waits around them
// (status polls and 1 ms sleeps) and the failure texts left behind.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "morvane/morvane-calibration.h"
#include "morvane/morvane-status.h"
#include "sim/sim_calibration.h"
#include "support/sim_fixture.h"

namespace {

using namespace morvane;
using sim::Direction;
using Seq = std::vector<std::pair<Direction, uint8_t>>;

constexpr uint8_t kStatus = 13;

class CalibrateTest : public sim::SimFixture {
  protected:
    // The whole log, status polls included.
    Seq full_sequence() const { return pad->sequence(false); }

    // Status polls logged after the last access to `id` in `direction`.
    size_t polls_after_last(Direction direction, uint8_t id) const {
        const auto log = pad->log();
        size_t polls = 0;
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->direction == direction && it->id == id)
                return polls;
            if (it->direction == Direction::Get && it->id == kStatus)
                ++polls;
        }
        return polls;
    }

    std::string last_error() const { return morvane_get_last_error(); }
};

// Calibrate sends the discard as report 172 with byte 1 of zero, then starts with report 130 with
// byte 1 of zero, each behind an interlock wait.
TEST_F(CalibrateTest, StartDiscardsScreenEditsFirstAndEndsWithoutFurtherWait) {
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    // Called with no argument, sequence() leaves out the status polls, so this pins only the two
    // writes and their order.
    EXPECT_EQ(pad->sequence(), (Seq{{Direction::Set, 172}, {Direction::Set, 130}}));
    EXPECT_EQ(pad->last(Direction::Set, 172)->bytes, (std::vector<uint8_t>{172, 0}));
    EXPECT_EQ(pad->last(Direction::Set, 130)->bytes, (std::vector<uint8_t>{130, 0}));
    // Discard: one poll before and one after; start: one poll before.
    EXPECT_EQ(full_sequence(), (Seq{{Direction::Get, kStatus},
                                    {Direction::Set, 172},
                                    {Direction::Get, kStatus},
                                    {Direction::Get, kStatus},
                                    {Direction::Set, 130}}));
    // The interlock is clear at every poll here, so no wait sleeps, and no poll follows the start
    // write.
    EXPECT_EQ(sleeps(), 0);
    // The simulated pad's own state shows that it took the start write.
    EXPECT_TRUE(sim::calibrating(*pad));
}

TEST_F(CalibrateTest, FailedScreenDiscardFallsBackToLegacyRegionDiscard) {
    // Only the first Set of 172 fails; the library then sends report 115 with byte 1 of zero
    // before it goes on to start with 130.
    pad->fail_nth_set(172, 1);
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->sequence(),
              (Seq{{Direction::Set, 172}, {Direction::Set, 115}, {Direction::Set, 130}}));
    EXPECT_EQ(pad->last(Direction::Set, 115)->bytes, (std::vector<uint8_t>{115, 0}));
}

// Failed discards are not fatal: the start write still goes out and the call reports success.
TEST_F(CalibrateTest, CalibrationStartsEvenWhenBothDiscardsFail) {
    pad->fail_nth_set(172, 1);
    pad->fail_nth_set(115, 1);
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(pad->sequence(),
              (Seq{{Direction::Set, 172}, {Direction::Set, 115}, {Direction::Set, 130}}));
}

TEST_F(CalibrateTest, InterlockTimeOutWritesNothingAndFails) {
    // With -1 the calibrate interlock stays set, as the timed-out waits below show.
    pad->script_interlock(sim::kCalibrate, -1);
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_ERROR);
    // Once the wait before the start write fails, report 130 is never sent.
    EXPECT_EQ(pad->count(Direction::Set, 130), 0u);
    EXPECT_EQ(polls_after_last(Direction::Set, 172), 1u + 100u);  // discard's after-wait, then 100
    // Each of the 100 timed-out polls comes with one 1 ms sleep; the discard's after-wait ended on
    // its first poll and slept nothing.
    EXPECT_EQ(sleeps(), 100);
    EXPECT_NE(last_error().find("Problem waiting for firmware interlock"), std::string::npos);
    // The pad never received report 130, so it is not calibrating.
    EXPECT_FALSE(sim::calibrating(*pad));
}

TEST_F(CalibrateTest, FailedWriteWaitsOnceMoreAndFails) {
    // Only the first Set of 130 fails, with the simulator's injected-failure text.
    pad->fail_nth_set(130, 1);
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_ERROR);
    // After a failed start write the library still waits once; with the interlock clear that wait
    // is a single poll.
    EXPECT_EQ(polls_after_last(Direction::Set, 130), 1u);
    // The last error is the injected write failure's own text, word for word.
    EXPECT_EQ(last_error(), "Injected failure of report 130");
}

// The interlock stays set after the failed write, so the second wait times
// out; the caller still reads why the write failed.
TEST_F(CalibrateTest, FailedWriteLeavesTheWritesTextNotTheWaits) {
    // The second handler member takes a const span, so it serves the Set of 130; it sticks the
    // interlock and refuses the write, making the wait after the failed write the one that times
    // out.
    pad->install(130, sim::ReportHandler{nullptr, [](sim::SimPad &p, std::span<const uint8_t>) {
                                             p.script_interlock(sim::kCalibrate, -1);
                                             return false;
                                         }});
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_ERROR);
    // All 100 polls after the write belong to the timed-out after-wait, each with one sleep.
    EXPECT_EQ(polls_after_last(Direction::Set, 130), 100u);
    EXPECT_EQ(sleeps(), 100);
    // The wait's failure does not overwrite the last error: the write's refusal text stays there.
    EXPECT_EQ(last_error(), "Pad refused report 130");
    // The wait's failure still reaches the captured log.
    EXPECT_TRUE(log.contains("Problem waiting for firmware interlock"));
}

TEST_F(CalibrateTest, CancelHasNoDiscardAndSends253) {
    // ASSERT stops the test if start fails, since every cancel check depends on a started
    // calibration.
    ASSERT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    // Clearing the log leaves only the cancel's own traffic to check.
    pad->clear_log();
    EXPECT_EQ(morvane_device_cancel_calibrate(device), MORVANE_CODE_SUCCESS);
    // Cancel waits once before writing, sends no discard, and does not wait after its write.
    EXPECT_EQ(full_sequence(), (Seq{{Direction::Get, kStatus}, {Direction::Set, 130}}));
    // Cancel reuses report 130 but puts 253 in byte 1 where start puts 0.
    EXPECT_EQ(pad->last(Direction::Set, 130)->bytes, (std::vector<uint8_t>{130, 253}));
    EXPECT_FALSE(sim::calibrating(*pad));
}

// With the interlock stuck, cancel times out before it writes anything.
TEST_F(CalibrateTest, CancelWithStuckInterlockFailsWithoutWriting) {
    pad->script_interlock(sim::kCalibrate, -1);
    EXPECT_EQ(morvane_device_cancel_calibrate(device), MORVANE_CODE_ERROR);
    // sequence() leaves out polls, so an empty result means no write and no read other than
    // status.
    EXPECT_EQ(pad->sequence(), Seq{});
    // Cancel gives up after the same 100 polls as the calibrate wait.
    EXPECT_EQ(pad->count(Direction::Get, kStatus), 100u);
}

TEST_F(CalibrateTest, StateFollowsThePointsUntilThePadIsCalibrated) {
    ASSERT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    // The device status reports calibrating right after the start write.
    EXPECT_EQ(morvane_get_device_status(device).is_calibrating, 1);
    // The points in the order the pad asks for them.
    for (morvane_calibration_point point :
         {MORVANE_CALIBRATION_POINT_CENTER, MORVANE_CALIBRATION_POINT_UPPERLEFT,
          MORVANE_CALIBRATION_POINT_LOWERLEFT, MORVANE_CALIBRATION_POINT_LOWERRIGHT,
          MORVANE_CALIBRATION_POINT_UPPERRIGHT}) {
        // While points remain, each state read reports mode 1 and the point the pad now waits for.
        const auto state = morvane_get_calibrate_state(device);
        EXPECT_EQ(state.report_id, 130);
        EXPECT_EQ(state.calibration_mode, 1);
        EXPECT_EQ(state.point, point);
        // The simulator takes the touch and moves the pad on to its next point.
        sim::touch_calibration_point(*pad);
    }
    // Zero-initialised; the _ref variant fills the caller's struct in place.
    morvane_hid_feature_calibrate done{};
    morvane_get_calibrate_state_ref(device, &done);
    EXPECT_EQ(done.report_id, 130);
    // After the fifth touch the mode drops to 0 while the report id stays 130.
    EXPECT_EQ(done.calibration_mode, 0);
    EXPECT_EQ(morvane_get_device_status(device).is_calibrating, 0);
    // Finishing every point leaves the calibration data marked as calibrated.
    EXPECT_EQ(morvane_get_calibration_data(device).is_calibrated, 1);
}

TEST_F(CalibrateTest, StateReadWaitsBeforeAndAfter) {
    // Byte 1 of 0x21 holds both the mode and the point, split as in the codec test.
    const uint8_t state[2] = {130, 0x21};
    pad->store(130, state);
    const auto r = morvane_get_calibrate_state(device);
    EXPECT_EQ(r.calibration_mode, 1);
    EXPECT_EQ(r.point, MORVANE_CALIBRATION_POINT_LOWERLEFT);
    // While the interlock is clear, the state read polls exactly once before its Get of 130 and
    // once after it.
    EXPECT_EQ(full_sequence(),
              (Seq{{Direction::Get, kStatus}, {Direction::Get, 130}, {Direction::Get, kStatus}}));
}

TEST_F(CalibrateTest, StateWithStuckInterlockIsZeroWithoutARead) {
    pad->script_interlock(sim::kCalibrate, -1);
    const auto r = morvane_get_calibrate_state(device);
    // When the wait before the read fails, the result is an all-zero struct, report id included.
    EXPECT_EQ(r.report_id, 0);
    EXPECT_EQ(r.calibration_mode, 0);
    EXPECT_EQ(r.point, 0);
    // No Get of 130 is sent at all.
    EXPECT_EQ(pad->count(Direction::Get, 130), 0u);
    // Polls and sleeps are pinned exactly and equal, and are far more than the 100 at which
    // calibrate and cancel give up; they must change together with the state read's wait.
    EXPECT_EQ(pad->count(Direction::Get, kStatus), 2103u);
    EXPECT_EQ(sleeps(), 2103);
}

// The pad turns busy as the read fails: the wait after the read still
// happens, and its sleeps are the only ones.
TEST_F(CalibrateTest, StateWaitsAfterAFailedRead) {
    // The first handler member takes a writable span, so it serves the Get of 130; it makes the
    // interlock busy for 5 polls and refuses the read.
    pad->install(130, sim::ReportHandler{[](sim::SimPad &p, std::span<uint8_t>) {
                                             p.script_interlock(sim::kCalibrate, 5);
                                             return false;
                                         },
                                         nullptr});
    const auto r = morvane_get_calibrate_state(device);
    // A refused read yields a zeroed result.
    EXPECT_EQ(r.report_id, 0);
    // The wait before the read found the interlock clear and slept nothing, so all 5 sleeps belong
    // to the wait after the read.
    EXPECT_EQ(sleeps(), 5);
    // Six polls for five sleeps: the after-wait ends on a poll that needs no sleep.
    EXPECT_EQ(polls_after_last(Direction::Get, 130), 6u);
    // The read failure is logged with the pad's refusal text after a fixed prefix.
    EXPECT_TRUE(log.contains("Unable to get report: Pad refused report 130"));
}

TEST_F(CalibrateTest, LegacyFirmwareSkipsEveryWait) {
    // This setting outlives the test, so it is switched off at the end; EXPECT does not return on
    // failure, so that reset always runs.
    morvane_set_legacy_firmware(0, 1);
    // A stuck interlock would time out any wait, so success here shows that every wait was
    // skipped.
    pad->script_interlock(sim::kCalibrate, -1);
    EXPECT_EQ(morvane_device_calibrate(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_get_calibrate_state(device).calibration_mode, 1);
    // Not one status poll was sent for either call.
    EXPECT_EQ(pad->count(Direction::Get, kStatus), 0u);
    morvane_set_legacy_firmware(0, 0);
}

}  // namespace
