// Simulated pen input (report 253): the bytes sent, the refusals and
// failures, and the pad's answering input report reaching the input
// callbacks through morvane_device_read.
#include <gtest/gtest.h>

#include <ostream>

#include <mutex>
#include <vector>

#include "lifecycle/lifecycle_support.h"
#include "maintenance/maintenance_test_support.h"
#include "morvane/morvane-maintenance.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;
using morvane::testing::DriverAnswering;

// Builds a coordinate whose other fields stay zero from the value initialisation, so the tests
// below vary only type, position and pen state.
morvane_pen_coordinate coordinate(uint8_t type, uint16_t x, uint16_t y, uint8_t pen_down) {
    morvane_pen_coordinate c{};
    c.report_id = 77;  // ignored
    c.coordinate_type = type;
    c.x = x;
    c.y = y;
    c.pen_down = pen_down;
    return c;
}

// Plain SimFixture; the tests use its device, its simulated pad and its captured log.
class SimulatePenInput : public morvane::sim::SimFixture {};

// One parameter row: the coordinate passed in, and the pen byte expected at offset 6 of the sent
// report. The rows show that byte is 0x10 plus 1 whenever pen_down is nonzero: pen_down 5 and 1
// both give 0x11 (17), and 0 gives 0x10 (16).
struct PenCase {
    const char *name;
    morvane_pen_coordinate input;
    uint8_t pen_byte;
};
// Test names and failure messages show the case by its name.
void PrintTo(const PenCase &c, std::ostream *os) {
    *os << c.name;
}

class SimulatePenInputBytes : public SimulatePenInput,
                              public ::testing::WithParamInterface<PenCase> {};

TEST_P(SimulatePenInputBytes, SendsTheCoordinateAsReport253) {
    morvane_pen_coordinate input = GetParam().input;
    EXPECT_EQ(morvane_simulate_pen_input(device, &input), MORVANE_CODE_SUCCESS);

    // The report is 67 bytes, all zero except offsets 0 to 2, 6 and 7 to 10. x and y go low byte
    // first, so x 0x1234 puts 0x34 at offset 7 and 0x12 at offset 8.
    std::vector<uint8_t> expected(67, 0);
    expected[0] = 253;
    expected[1] = 100;
    expected[2] = input.coordinate_type;
    expected[6] = GetParam().pen_byte;
    expected[7] = static_cast<uint8_t>(input.x & 0xFF);
    expected[8] = static_cast<uint8_t>(input.x >> 8);
    expected[9] = static_cast<uint8_t>(input.y & 0xFF);
    expected[10] = static_cast<uint8_t>(input.y >> 8);
    EXPECT_EQ(pad->log().size(), 1u);  // no interlock wait
    // The last Set of report 253 the pad saw; with the log-size check above, it is also the only
    // one.
    EXPECT_EQ(pad->last(Direction::Set, 253)->bytes, expected);
}

// The last argument names each instance after PenCase::name, so a failure reads as
// Cases/SimulatePenInputBytes.SendsTheCoordinateAsReport253/PenUp.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatePenInputBytes,
    ::testing::Values(PenCase{"PenDownFive", coordinate(1, 0x1234, 0x0567, 5), 17},
                      PenCase{"PenDownOne", coordinate(1, 4799, 1279, 1), 0x11},
                      PenCase{"PenUp", coordinate(1, 10, 20, 0), 16},
                      PenCase{"ExtendedType", coordinate(2, 0xABCD, 0x00EF, 0), 0x10}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimulatePenInput, ANullCoordinateIsRefused) {
    EXPECT_EQ(morvane_simulate_pen_input(device, nullptr), MORVANE_CODE_ERROR);
    // The null coordinate is refused before any report reaches the pad.
    EXPECT_TRUE(pad->log().empty());
    EXPECT_STREQ(morvane_get_last_error(),
                 "Parameter passed into morvane_simulate_pen_input was null.");
}

TEST_F(SimulatePenInput, AFailedWriteLogsTheSetLine) {
    // Only the first Set of report 253 fails. The call answers error, one warning carries the
    // injected failure text, and no input report is left queued on the pad.
    pad->fail_nth_set(253, 1);
    morvane_pen_coordinate input = coordinate(1, 1, 2, 1);
    EXPECT_EQ(morvane_simulate_pen_input(device, &input), MORVANE_CODE_ERROR);
    EXPECT_EQ(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
              (std::vector<std::string>{"Unable to set report: Injected failure of report 253"}));
    EXPECT_EQ(pad->pending_input(), 0u);
}

TEST_F(SimulatePenInput, ANonzeroDriverAnswerOtherThanOneIsSuccess) {
    // The driver answer for this device is 2 here, and the simulate call must still answer
    // success.
    DriverAnswering answering(device, 2);
    morvane_pen_coordinate input = coordinate(1, 1, 2, 1);
    EXPECT_EQ(morvane_simulate_pen_input(device, &input), MORVANE_CODE_SUCCESS);
}

// What the input callback saw.
struct Seen {
    uint8_t report_id;
    morvane_input_report report;
    // A copy of the raw input bytes, of the length the callback was given.
    std::vector<uint8_t> raw;
};
// record takes this lock on each call, so a callback run on another thread cannot race the
// push_back.
std::mutex seen_mutex;
// This is global because the callback is a plain function with no user data. SetUp clears it
// before each test.
std::vector<Seen> seen;

// Copies the report by value and the raw bytes into its own vector, so the assertions never read
// the callback's buffers after it returns.
void record(morvane_device *, morvane_input_report *report, uint8_t report_id, uint8_t *raw,
            uint32_t length) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(Seen{report_id, *report, std::vector<uint8_t>(raw, raw + length)});
}

class SimulatedPenReachesCallbacks : public morvane::testing::LifecycleFixture {
  protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        // Cleared first, since the vector outlives each test.
        seen.clear();
        ASSERT_EQ(open(device), MORVANE_CODE_SUCCESS);
        morvane_register_input_callback(device, record);
        // Clears the pad log after open and registration, so later checks see only the simulate
        // and read traffic.
        pad->clear_log();
    }
};

TEST_F(SimulatedPenReachesCallbacks, TheNextReadDeliversTheSimulatedStroke) {
    morvane_pen_coordinate down = coordinate(1, 300, 200, 1);
    ASSERT_EQ(morvane_simulate_pen_input(device, &down), MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(seen.empty());  // nothing arrives before a read
    ASSERT_EQ(morvane_device_read(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].report_id, 1);
    // Input report 1 arrives as its id, then the same 0x11 pen byte the simulated report carried,
    // then x 300 = 0x012C and y 200 = 0x00C8, each low byte first.
    EXPECT_EQ(seen[0].raw, (std::vector<uint8_t>{1, 0x11, 0x2C, 0x01, 0xC8, 0x00}));
    EXPECT_EQ(seen[0].report.coordinate.x, 300);
    EXPECT_EQ(seen[0].report.coordinate.y, 200);
    EXPECT_EQ(seen[0].report.coordinate.sample_info.common.down, 1);
    EXPECT_EQ(seen[0].report.coordinate.sample_info.common.data_source, 16);

    // The pen-up stroke needs its own simulate and its own read; each read delivered exactly one
    // queued report here.
    morvane_pen_coordinate up = coordinate(1, 310, 205, 0);
    ASSERT_EQ(morvane_simulate_pen_input(device, &up), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_device_read(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].report_id, 1);
    EXPECT_EQ(seen[1].report.coordinate.x, 310);
    EXPECT_EQ(seen[1].report.coordinate.y, 205);
    EXPECT_EQ(seen[1].report.coordinate.sample_info.common.down, 0);

    // Nothing more was simulated: the next read delivers nothing.
    ASSERT_EQ(morvane_device_read(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(seen.size(), 2u);
}

// Coordinate type 2 comes back as report 2 and fills extended_coordinate rather than coordinate.
// Region 0 is expected for the point 1000, 500.
TEST_F(SimulatedPenReachesCallbacks, TypeTwoArrivesAsAnExtendedCoordinateOffTheRegions) {
    morvane_pen_coordinate down = coordinate(2, 1000, 500, 1);
    ASSERT_EQ(morvane_simulate_pen_input(device, &down), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_device_read(device), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].report_id, 2);
    EXPECT_EQ(seen[0].report.extended_coordinate.x, 1000);
    EXPECT_EQ(seen[0].report.extended_coordinate.y, 500);
    EXPECT_EQ(seen[0].report.extended_coordinate.region, 0);
    EXPECT_EQ(seen[0].report.extended_coordinate.sample_info.common.down, 1);
}

}  // namespace
