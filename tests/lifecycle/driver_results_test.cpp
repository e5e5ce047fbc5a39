// Driver results other than 1 are failures for open and close; a second
// close reaches no driver operation.
#include <gtest/gtest.h>

#include "input/input_test_support.h"

namespace {

using morvane::testing::HandRecord;
using morvane::testing::StubDriver;

// Count how many times the odd table's open and close are reached.
int odd_opens = 0;
int odd_closes = 0;

// A driver module that answers 2 where 1 is success.
morvane_error_code answers_two(morvane_device *) {
    // 2 is a valid morvane_error_code value here only by cast, and the library must treat it as
    // failure.
    return static_cast<morvane_error_code>(2);
}
morvane_error_code odd_open(morvane_device *device) {
    ++odd_opens;
    return answers_two(device);
}
morvane_error_code odd_close(morvane_device *device) {
    ++odd_closes;
    return answers_two(device);
}
morvane_error_code odd_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_ERROR;
}

// Only the open, close, slot-6 and three report entries are set; every other driver function is
// null.
morvane_device_driver odd_table = {
    nullptr,    nullptr,    odd_open, odd_close, nullptr, answers_two, odd_report,
    odd_report, odd_report, nullptr,  nullptr,   nullptr, 0,           nullptr,
    nullptr,    nullptr,    nullptr,  nullptr,   nullptr,
};

// No simulated pad: each test builds its record by hand against odd_table or the stub driver.
class DriverResults : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        StubDriver::reset();
        odd_opens = odd_closes = 0;
    }
    void TearDown() override { morvane_destroy(); }
};

// A zeroed record whose driver answers 2 must end fully unattached and stay out of the open list.
TEST_F(DriverResults, AnOpenAnsweredWithTwoFails) {
    morvane_device record{};
    record.driver = &odd_table;
    EXPECT_EQ(morvane_open_device(&record), MORVANE_CODE_ERROR);
    EXPECT_EQ(odd_opens, 1);
    EXPECT_EQ(record.open, 0);
    EXPECT_EQ(record.input_callbacks, nullptr);
    EXPECT_EQ(record.regions, nullptr);
    EXPECT_EQ(record.font, nullptr);
    EXPECT_EQ(morvane_get_open_devices(), nullptr);
}

TEST_F(DriverResults, ACloseAnsweredWithTwoFailsButTheRecordIsClosed) {
    morvane_device record{};
    record.driver = &odd_table;
    // Marks the record open and attaches its library state by hand, so close has something to
    // release.
    morvane::set_device_open(&record, true);
    morvane::attachments::begin_open(&record);
    // The close still reports the driver's failure, but the record is left closed and its callback
    // list freed.
    EXPECT_EQ(morvane_close_device(&record), MORVANE_CODE_ERROR);
    EXPECT_EQ(odd_closes, 1);
    EXPECT_EQ(record.open, 0);
    EXPECT_EQ(record.input_callbacks, nullptr);
    // Frees whatever private record state the close left behind.
    morvane::release_record(&record);
}

TEST_F(DriverResults, ASecondCloseCallsNoDriverOperation) {
    // A hand-made record with one button region on the stub driver; StubDriver::closes() counts
    // how many closes reach the driver.
    HandRecord record{{MORVANE_REGION_TYPE_BUTTON}};
    record.open();
    EXPECT_EQ(morvane_close_device(record.get()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_close_device(record.get()), MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), "Device is already closed.");
    EXPECT_EQ(StubDriver::closes(), 1);
}

}  // namespace
