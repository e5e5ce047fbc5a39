// Reading a simulated pad: every kind of input report reaches the input
// callbacks through morvane_device_read, as an application sees it.
#include <gtest/gtest.h>

#include <vector>

#include "input/input_test_support.h"
#include "lifecycle/lifecycle_support.h"
#include "sim/sim_legacy_regions.h"

namespace {

using morvane::testing::extended;
using morvane::testing::LifecycleFixture;
using morvane::testing::Recorder;

// Callbacks are registered only after open, because open creates the callback list and close sets
// it back to null.
class DeviceRead : public LifecycleFixture {
  protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        Recorder::reset();
        ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
        morvane_register_input_callback(device, Recorder::callback);
    }

    // Reads until the simulated pad's queue is empty. The cap of 100 ends the loop if a read
    // consumes nothing, and the final check then fails.
    void read_all() {
        for (int polls = 0; pad->pending_input() > 0 && polls < 100; ++polls)
            ASSERT_EQ(morvane_device_read(device), MORVANE_CODE_SUCCESS);
        EXPECT_EQ(pad->pending_input(), 0u);
    }
};

// Builds a report of the given length filled with fill, with the report id in byte 0. length must
// be at least 1.
std::vector<uint8_t> sized(uint8_t id, size_t length, uint8_t fill) {
    std::vector<uint8_t> bytes(length, fill);
    bytes[0] = id;
    return bytes;
}

// Four report ids pushed in one batch: 1, 3, 12 and 254. The callbacks must see them in push order
// with the values parsed from these bytes.
TEST_F(DeviceRead, DeliversEveryKindOfReport) {
    const std::vector<uint8_t> pen = {1, 0x11, 0x10, 0x00, 0x20, 0x00};
    std::vector<uint8_t> adc = sized(3, 11, 0);
    adc[1] = 3;
    adc[2] = 7;
    // 231 bytes filled with 'x', so any track byte past the zeroed header, such as track3[106],
    // reads back as 'x'.
    std::vector<uint8_t> card = sized(12, 231, 'x');
    card[1] = 2;
    card[2] = card[3] = card[4] = 0;
    const std::vector<uint8_t> debug = sized(254, 22, 0);
    for (const auto &report : {pen, adc, card, debug}) pad->push_input(report);
    read_all();

    const std::vector<morvane::testing::Delivered> calls = Recorder::calls();
    ASSERT_EQ(Recorder::ids(), (std::vector<uint8_t>{1, 3, 12, 254}));
    EXPECT_EQ(calls[0].report.coordinate.x, 0x10);
    EXPECT_EQ(calls[0].report.coordinate.sample_info.common.data_source, 16);
    EXPECT_EQ(calls[1].report.adc_values.adc_data.channel_values.channel_number, 7);
    EXPECT_EQ(calls[2].report.card_swipe.track3[106], 'x');
    // Besides the parsed form, each delivery carries the exact raw bytes that were read.
    EXPECT_EQ(calls[2].raw, card);
    EXPECT_EQ(calls[3].device, device);
}

// The first three reports fall in button regions and come out as synthesized ids. OK gives 250 and
// cancel gives 251. The cancel report with 0 instead of 1 as its first argument gives 253. A press
// in the signing region is delivered as report 2 carrying the region.
TEST_F(DeviceRead, SynthesisesButtonsFromThePadsRegionTable) {
    using morvane::sim::kCancelRegion;
    using morvane::sim::kOkRegion;
    using morvane::sim::kSigningRegion;
    pad->push_input(extended(1, 10, 10, kOkRegion));
    pad->push_input(extended(1, 12, 10, kCancelRegion));
    pad->push_input(extended(0, 12, 10, kCancelRegion));
    pad->push_input(extended(1, 50, 30, kSigningRegion));
    read_all();
    EXPECT_EQ(Recorder::ids(), (std::vector<uint8_t>{250, 251, 253, 2}));
    const auto calls = Recorder::calls();
    EXPECT_EQ(calls[0].region_number, kOkRegion);
    EXPECT_EQ(calls[1].region_number, kCancelRegion);
    EXPECT_EQ(calls[2].region_number, kCancelRegion);
    EXPECT_EQ(calls[3].report.extended_coordinate.region, kSigningRegion);
}

// A press cut off by a close gives no release after the device is opened
// again: open resets the button state.
TEST_F(DeviceRead, OpeningAgainForgetsAPressCutOffByAClose) {
    pad->push_input(extended(1, 10, 10, morvane::sim::kOkRegion));
    read_all();
    ASSERT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_open_device(device), MORVANE_CODE_SUCCESS);
    // The close dropped the callback list, so the recorder must be registered again.
    morvane_register_input_callback(device, Recorder::callback);
    pad->push_input(extended(1, 50, 30, morvane::sim::kSigningRegion));
    read_all();
    // Only 250 from before the close and 2 from after; no 253 appears for the OK press that was
    // cut off.
    EXPECT_EQ(Recorder::ids(), (std::vector<uint8_t>{250, 2}));
}

TEST_F(DeviceRead, AnUnknownReportReachesNoCallback) {
    // Id 7 is delivered to no callback. The five-byte id-1 report is one byte short of the
    // six-byte coordinate form and sets the last error checked below.
    pad->push_input({7, 1, 2, 3});
    pad->push_input({1, 0, 1, 0, 1});  // one byte short
    read_all();
    EXPECT_TRUE(Recorder::calls().empty());
    EXPECT_STREQ(morvane_get_last_error(),
                 "Buffer was too small to be an input coordinate buffer.");
}

// After close, the read reaches the driver and fails; nothing is delivered.
TEST_F(DeviceRead, AReadOfAClosedRecordIsTheDriversRefusal) {
    ASSERT_EQ(morvane_close_device(device), MORVANE_CODE_SUCCESS);
    pad->push_input({1, 0, 1, 0, 1, 0});
    EXPECT_EQ(morvane_device_read(device), MORVANE_CODE_ERROR);
    EXPECT_TRUE(Recorder::calls().empty());
}

}  // namespace
