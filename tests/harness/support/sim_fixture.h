// GoogleTest fixture for tests that talk to a simulated pad through the
// library:
//
//   class DisplayInfoTest : public morvane::sim::SimFixture {};
//   TEST_F(DisplayInfoTest, ReadsTheProfile) {
//       auto info = morvane_get_display_info(device);
//       EXPECT_EQ(info.width, 240);
//       EXPECT_EQ(pad->count(Direction::Get, 100), 1u);
//   }
//
// SetUp starts the library, registers and starts the "SIM" driver, attaches
// one pad of profile() (override it for another pad), lists it and opens
// its record with the library's own open, then clears the pad's log and
// status-read count, so a test sees only its own traffic. Sleeps go to a
// counting hook (sleeps(), slept_us()); log records of level 300 and up are
// kept in `log`. TearDown expects no protocol violation on any attached pad
// (call allow_violations() in a test that provokes them), frees the lists
// (which closes their open records) and shuts the library down.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "morvane/morvane-device.h"
#include "sim/sim_driver.h"
#include "sim/sim_pad.h"
#include "support/sim_log_capture.h"

namespace morvane::sim {

// A process-wide sleep hook that counts instead of sleeping.
class SleepCounter {
  public:
    static void install();
    static void uninstall();  // restores the real sleep
    static void reset();
    static long count();                          // sleeps asked for
    static long total_us();                       // microseconds asked for in all
    static long count_of(unsigned microseconds);  // sleeps of exactly this length

  private:
    static void hook(unsigned microseconds);
};

// Makes a listed record "open" without the library's open: sets `open`,
// reads the display information (report 100) and the version (report 22)
// into the record and leaves the region table, identifier and callback list
// empty. The library's open never leaves a record in that state (it fails
// without a region table), so only the suites about commands on a record
// without a legacy region table use it (open_without_region_table()): the
// library must cope with such a record, and the real open would hide it.
bool mark_open(morvane_device *device);

class SimFixture : public ::testing::Test {
  protected:
    // The pad attached at SetUp.
    virtual Profile profile() const { return Profile::default_pad(); }
    // Whether SetUp opens the record (else `device` is listed, not open).
    virtual bool open_at_setup() const { return true; }
    // Opens with mark_open instead of the library's open (see there why).
    virtual bool open_without_region_table() const { return false; }

    void SetUp() override;
    void TearDown() override;

    // Attaches one more pad and returns its record, listed (and open when
    // `open` is true). The fixture frees it at TearDown.
    morvane_device *attach_pad(const Profile &profile, bool open = true,
                               std::shared_ptr<SimPad> *attached = nullptr);

    // The test provokes protocol violations on purpose.
    void allow_violations() { violations_allowed_ = true; }

    long sleeps() const { return SleepCounter::count(); }
    long slept_us() const { return SleepCounter::total_us(); }

    std::shared_ptr<SimPad> pad;
    morvane_device *device = nullptr;
    LogCapture log;

  private:
    morvane_device *list_record_of(const std::shared_ptr<SimPad> &pad);

    std::vector<std::shared_ptr<SimPad>> pads_;
    std::vector<morvane_device *> lists_;
    bool violations_allowed_ = false;
};

}  // namespace morvane::sim
