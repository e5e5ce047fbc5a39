// Button events synthesised from extended coordinates over a legacy region
// table: slots 3 and 5 are buttons, 1 a container, 2 a line, 4 a graphic.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "input/input_test_support.h"
#include "support/byte_helpers.h"

namespace {

using morvane::testing::Delivered;
using morvane::testing::extended;
using morvane::testing::HandRecord;
using morvane::testing::Recorder;

// Byte 1 of an extended report; bit 0 is the tip, which the plain-report check reads as
// step.raw[1] & 1.
constexpr uint8_t kTipDown = 0x01;
constexpr uint8_t kTipUp = 0x00;

// One step of a script: the raw report 2 and what the callback gets.
struct Step {
    // Built by extended(tip, x, y, region); the checks read x and y back as little-endian words at
    // bytes 2 and 4.
    std::vector<uint8_t> raw;
    uint8_t id;      // 2 plain, 250 down, 251 move, 252 up, 253 press
    uint8_t region;  // button events: slot pointed to; plain: the region byte
};

struct Script {
    std::string name;
    std::vector<Step> steps;
    // Lets gtest print a failing parameter by its script name.
    friend void PrintTo(const Script &script, std::ostream *out) { *out << script.name; }
};

// In SlideOffAButton, moving from button 3 onto container 1 gives a 252 that still names 3, then
// plain reports follow, and the tip-up gives no 253. In TipUpTwice, a tip-up on a button with no
// press under way first gives a 250, and only the second gives 253.
std::vector<Script> scripts() {
    return {
        {"PressMoveLiftOnOneButton",
         {{extended(kTipDown, 100, 10, 3), 250, 3},
          {extended(kTipDown, 102, 11, 3), 251, 3},
          {extended(kTipUp, 102, 11, 3), 253, 3}}},
        {"SlideToAnotherButton",
         {{extended(kTipDown, 100, 10, 3), 250, 3},
          {extended(kTipDown, 180, 10, 5), 251, 5},
          {extended(kTipUp, 180, 10, 5), 253, 5}}},
        {"SlideOffAButton",
         {{extended(kTipDown, 100, 10, 3), 250, 3},
          {extended(kTipDown, 20, 40, 1), 252, 3},
          {extended(kTipDown, 21, 41, 1), 2, 1},
          {extended(kTipUp, 21, 41, 0), 2, 0}}},
        {"TipUpTwice",
         {{extended(kTipUp, 100, 10, 3), 250, 3}, {extended(kTipUp, 100, 10, 3), 253, 3}}},
        {"NotButtonsGivePlainReports",
         {{extended(kTipDown, 1, 1, 0), 2, 0},
          {extended(kTipDown, 1, 1, 1), 2, 1},
          {extended(kTipDown, 1, 1, 2), 2, 2},
          {extended(kTipDown, 1, 1, 4), 2, 4},
          {extended(kTipDown, 1, 1, 6), 2, 6},
          {extended(kTipDown, 1, 1, 255), 2, 255}}},
        {"PressAgainAfterRelease",
         {{extended(kTipDown, 100, 10, 5), 250, 5},
          {extended(kTipUp, 100, 10, 5), 253, 5},
          {extended(kTipDown, 100, 10, 3), 250, 3}}},
    };
}

class ButtonScript : public ::testing::TestWithParam<Script> {
  protected:
    // Registration comes last because a record that is not open stores no callback.
    void SetUp() override {
        morvane_init();
        Recorder::reset();
        record.open();
        morvane_register_input_callback(record.get(), Recorder::callback);
    }
    void TearDown() override {
        record.close();
        morvane_destroy();
    }
    // regions[n - 1] holds slot n, which is what the call.region check relies on.
    HandRecord record{{MORVANE_REGION_TYPE_CONTAINER, MORVANE_REGION_TYPE_LINE,
                       MORVANE_REGION_TYPE_BUTTON, MORVANE_REGION_TYPE_GRAPHIC,
                       MORVANE_REGION_TYPE_BUTTON}};
};

TEST_P(ButtonScript, GivesTheEvents) {
    const std::vector<Step> &steps = GetParam().steps;
    for (const Step &step : steps) morvane::testing::deliver(record.get(), step.raw);

    const std::vector<Delivered> calls = Recorder::calls();
    // Exactly one callback per step: each raw report gives one event, either plain or synthesised.
    ASSERT_EQ(calls.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Delivered &call = calls[i];
        const Step &step = steps[i];
        // Expectations are derived from the raw bytes, so each step is described by its raw report
        // alone.
        const uint16_t x = morvane::test_support::le16(step.raw, 2);
        const uint16_t y = morvane::test_support::le16(step.raw, 4);
        EXPECT_EQ(call.report_id, step.id);
        EXPECT_EQ(call.report.type.report_id, step.id);
        EXPECT_EQ(call.raw, step.raw);
        // Id 2 is the plain extended report. Any other id is a synthesised button event that
        // carries the slot number and a pointer into the record's table.
        if (step.id == 2) {
            const morvane_hid_input_extended_coordinate &plain = call.report.extended_coordinate;
            EXPECT_EQ(plain.region, step.region);
            EXPECT_EQ(plain.x, x);
            EXPECT_EQ(plain.y, y);
            EXPECT_EQ(plain.sample_info.common.down, step.raw[1] & 1);
        } else {
            EXPECT_EQ(call.region_number, step.region);
            // regions is zero-based, so slot 3 is regions[2].
            EXPECT_EQ(call.region, &record.get()->regions[step.region - 1]);
            EXPECT_EQ(call.report.button_down.x, x);
            EXPECT_EQ(call.report.button_down.y, y);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ButtonScript, ::testing::ValuesIn(scripts()),
                         [](const auto &info) { return info.param.name; });

// A press on 5, a move over 3, then a lift off the buttons at 0. button_down drops to 0, and the
// last event still names 5, where the press began.
TEST_F(ButtonScript, StateFollowsThePress) {
    morvane_device *device = record.get();
    morvane::testing::deliver(device, extended(kTipDown, 1, 1, 5));
    EXPECT_EQ(device->button_down, 1);
    EXPECT_EQ(device->last_button, 5);
    morvane::testing::deliver(device, extended(kTipDown, 1, 1, 3));
    EXPECT_EQ(device->last_button, 5);  // a move keeps where the press began
    morvane::testing::deliver(device, extended(kTipDown, 1, 1, 0));
    EXPECT_EQ(device->button_down, 0);
    EXPECT_EQ(Recorder::calls().back().region_number, 5);
}

// Reports other than 2 leave the button state alone.
TEST_F(ButtonScript, OtherReportsDoNotTouchTheState) {
    // A plain report 1 between two extended reports passes through as id 1. The next extended
    // report is still a move (251) of the press begun before it.
    morvane::testing::deliver(record.get(), extended(kTipDown, 1, 1, 3));
    morvane::testing::deliver(record.get(), {1, 0, 5, 0, 5, 0});
    morvane::testing::deliver(record.get(), extended(kTipDown, 1, 1, 3));
    EXPECT_EQ(Recorder::ids(), (std::vector<uint8_t>{250, 1, 251}));
}

// SetUp opens no record; each test decides for itself whether its record is open.
class ButtonsWithoutTable : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        Recorder::reset();
    }
    void TearDown() override { morvane_destroy(); }
};

// The record holds a table, but it is not open: no buttons.
TEST_F(ButtonsWithoutTable, ARecordThatIsNotOpenGivesPlainReports) {
    HandRecord record{{MORVANE_REGION_TYPE_BUTTON}};
    std::vector<uint8_t> raw = extended(kTipDown, 5, 6, 1);
    // The parse is called directly, with no delivery, so the test owns the report and must free
    // it.
    morvane_input_report *report = morvane_parse_input_report(record.get(), raw.data(), raw.size());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->type.report_id, 2);
    EXPECT_EQ(report->extended_coordinate.region, 1);
    EXPECT_EQ(record.get()->button_down, 0);
    morvane_free_input_report(report);
}

// After a press on an open record, closing drops the table. The following tip-up therefore comes
// out as a plain report 2 instead of a 253.
TEST_F(ButtonsWithoutTable, AClosedRecordGivesPlainReports) {
    HandRecord record{{MORVANE_REGION_TYPE_BUTTON}};
    record.open();
    morvane::testing::deliver(record.get(), extended(kTipDown, 5, 6, 1));
    record.close();
    std::vector<uint8_t> raw = extended(kTipUp, 5, 6, 1);
    morvane_input_report *report = morvane_parse_input_report(record.get(), raw.data(), raw.size());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->type.report_id, 2);
    EXPECT_EQ(report->extended_coordinate.region, 1);
    morvane_free_input_report(report);
}

// A null device is accepted, and the parse still returns a plain report.
TEST_F(ButtonsWithoutTable, ANullRecordGivesPlainReports) {
    std::vector<uint8_t> raw = extended(kTipDown, 5, 6, 1);
    morvane_input_report *report = morvane_parse_input_report(nullptr, raw.data(), raw.size());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->type.report_id, 2);
    morvane_free_input_report(report);
}

}  // namespace
