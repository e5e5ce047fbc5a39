// Fixture of the driver tests: a hidraw testbed, the library started with
// its real "REAL" driver, and recorders for input and hot-plug callbacks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "hidraw/rig/hidraw_testbed.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-input.h"
#include "support/call_recorder.h"
#include "support/process_counts.h"
#include "support/sim_log_capture.h"

namespace morvane::hidraw {

struct ReceivedInput {
    uint8_t report_id;
    uint16_t x;
    uint16_t y;
    uint8_t region;  // region number of a button report, else 0
};

struct ReceivedHotplug {
    morvane_hotplug_type type;
    std::string path;
};

// What the callbacks below received; shared by the test and the threads
// that call them.
class Received {
  public:
    void add(ReceivedInput input);
    void add(ReceivedHotplug event);
    std::vector<ReceivedInput> inputs() const;
    std::vector<ReceivedHotplug> hotplugs() const;
    // Forgets everything received (before every test).
    void clear();
    // Waits (at most `limit`, stretched by the runner's slowdown factor)
    // until `ready` holds for what was received.
    bool wait_for(const std::function<bool(const Received &)> &ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

  private:
    morvane::testing::CallRecorder<std::variant<ReceivedInput, ReceivedHotplug>> calls_;
};

Received &received();
void record_input(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                  uint8_t *buffer, uint32_t length);
void record_hotplug(morvane_hotplug_type type, const char *path);

using morvane::proc::thread_count;

// Raw report 1 with the tip down.
std::vector<uint8_t> pen(uint16_t x, uint16_t y);

// Polls `condition` every millisecond for at most `limit`, stretched by
// the runner's slowdown factor.
bool eventually(const std::function<bool()> &condition,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

// How soon "at once" is: well below the one-second wait of a read that
// nothing wakes, with room for a busy machine; stretched by the runner's
// slowdown factor.
std::chrono::milliseconds at_once();

class HidrawTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    SimNode &attach(const sim::Profile &profile = sim::Profile::default_pad(),
                    NodeOptions options = {});
    // Lists the pads; the fixture frees the chain at TearDown.
    std::vector<morvane_device *> list();
    // The listed record of a node, opened.
    morvane_device *open(const SimNode &node);
    void allow_violations() { violations_allowed_ = true; }

    std::unique_ptr<HidrawTestbed> testbed;
    sim::LogCapture log;

  private:
    std::vector<morvane_device *> chains_;
    bool violations_allowed_ = false;
};

}  // namespace morvane::hidraw
