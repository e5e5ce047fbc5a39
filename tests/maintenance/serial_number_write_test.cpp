// Writing the serial number: the report bytes (at most 31 characters, the
// write key), the sequence around the write (interlock, discard, status,
// run mode) and every branch of it, read from the pad's report log.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

#include "build_config.h"
#include "maintenance/maintenance_test_support.h"
#include "morvane/morvane-maintenance.h"
#include "sim/sim_identity.h"
#include "sim/sim_maintenance.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;
using morvane::testing::steps;
using Steps = std::vector<std::string>;

// The two write-key bytes the pad expects at the end of report 27.
constexpr uint8_t kKeyFirst = MORVANE_SERIAL_WRITE_KEY_0;
constexpr uint8_t kKeySecond = MORVANE_SERIAL_WRITE_KEY_1;

// Each test checks the serial-number write by the steps the pad logged and by what the pad then
// stores.
class SerialNumberWrite : public morvane::sim::SimFixture {
  protected:
    // The last report 27 the pad received.
    std::vector<uint8_t> sent() const { return pad->last(Direction::Set, 27)->bytes; }

    // The report the pad should see for `field` (bytes 1 on).
    static std::vector<uint8_t> report_with(const std::string &field) {
        // 35 bytes: id 27, a 32-byte field at 1 to 32 holding the text zero-padded, and the two
        // key bytes at 33 and 34.
        std::vector<uint8_t> bytes(35, 0);
        bytes[0] = 27;
        std::copy(field.begin(), field.end(), bytes.begin() + 1);
        bytes[33] = kKeyFirst;
        bytes[34] = kKeySecond;
        return bytes;
    }

    void make_busy() {
        // Byte 1 of status report 13 is the idle flag that decides the closing run mode; clearing
        // it makes the pad look busy.
        std::vector<uint8_t> status = pad->stored(13);
        status[1] = 0;  // not idle
        pad->store(13, status);
    }

    // Reads the serial number back through the library.
    std::string stored_serial() const { return morvane_get_serial_number(device).serial_number; }
};

// An idle pad gets a second switch to command mode after the write.
TEST_F(SerialNumberWrite, AnIdlePadIsWrittenAndLeftInCommandMode) {
    EXPECT_EQ(morvane_set_serial_number(device, "MVS-0001", 8), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 27", "set 10:0"}));
    EXPECT_EQ(sent(), report_with("MVS-0001"));
    EXPECT_EQ(stored_serial(), "MVS-0001");
}

TEST_F(SerialNumberWrite, ABusyPadIsLeftInPenMode) {
    make_busy();
    EXPECT_EQ(morvane_set_serial_number(device, "MVS-0002", 8), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 27", "set 10:2"}));
}

// With status reads failing the idle flag reads as clear, so the pad is handled as a busy one.
TEST_F(SerialNumberWrite, APadWhoseStatusCannotBeReadIsLeftInPenMode) {
    pad->fail_status_reads(true);  // the waits then see every flag clear
    EXPECT_EQ(morvane_set_serial_number(device, "MVS-0003", 8), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 27", "set 10:2"}));
}

// The region interlock stays set for three polls, each costing one sleep, before anything else is
// sent.
TEST_F(SerialNumberWrite, TheWriteWaitsForTheRegionInterlock) {
    pad->script_interlock(morvane::sim::kRegion, 3);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sleeps(), 3);
    EXPECT_EQ(pad->log().front().id, 13);  // the wait comes first
}

// With -1 the interlock never clears: the wait gives up after 100 polls and no report goes out.
TEST_F(SerialNumberWrite, AnInterlockTimeOutSendsNothing) {
    pad->script_interlock(morvane::sim::kRegion, -1);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_ERROR);
    EXPECT_TRUE(steps(*pad).empty());
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_STREQ(morvane_get_last_error(),
                 "Problem waiting for firmware interlock: device didn't respond in time, sleep: "
                 "100, requested interlock: 4, Returned status: 4");
}

// A failed discard of report 172 is retried as report 115 with one zero byte, and the write goes
// on.
TEST_F(SerialNumberWrite, TheLegacyDiscardStandsInForAFailedScreenDiscard) {
    pad->fail_nth_set(172, 1);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(steps(*pad), (Steps{"set 172 failed", "set 115", "set 10:0", "set 27", "set 10:0"}));
    EXPECT_EQ(pad->last(Direction::Set, 115)->bytes, (std::vector<uint8_t>{115, 0}));
}

// When both discards fail the write stops, the text is the second failure's, and the pad keeps its
// serial number.
TEST_F(SerialNumberWrite, AFailedDiscardMeansNoWrite) {
    pad->fail_nth_set(172, 1);
    pad->fail_nth_set(115, 1);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172 failed", "set 115 failed"}));
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 115");
    EXPECT_EQ(stored_serial(), morvane::sim::kSimSerialNumber);
}

// The switch may have reached the pad before failing: the pad is put back
// in pen mode, and the failure text stays the switch's.
TEST_F(SerialNumberWrite, AFailedSwitchToCommandModeWritesNothingAndReturnsToPenMode) {
    // The restore to pen mode goes out even though the switch it undoes failed.
    pad->fail_nth_set(10, 1);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0 failed", "set 10:2"}));
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 10");
}

// The closing run-mode write still goes out after a failed write, and its own failure does not
// replace the write's text.
TEST_F(SerialNumberWrite, AFailedWriteStillRestoresTheModeAndKeepsItsText) {
    pad->fail_nth_set(27, 1);
    pad->fail_nth_set(10, 2);  // the restore fails too
    EXPECT_EQ(morvane_set_serial_number(device, "MVS", 3), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 27 failed", "set 10:0 failed"}));
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 27");
}

// XOR with 0xFF changes every bit of the first key byte, so the pad rejects report 27; the closing
// switch still follows.
TEST_F(SerialNumberWrite, APadWithAnotherKeyRefusesTheWrite) {
    morvane::sim::set_serial_write_key(*pad, static_cast<uint8_t>(kKeyFirst ^ 0xFF), kKeySecond);
    EXPECT_EQ(morvane_set_serial_number(device, "MVS-9999", 8), MORVANE_CODE_ERROR);
    EXPECT_EQ(steps(*pad), (Steps{"set 172", "set 10:0", "set 27 failed", "set 10:0"}));
    EXPECT_EQ(stored_serial(), morvane::sim::kSimSerialNumber);
}

// One length case: the text, the len argument, and what the field from byte 1 on must carry.
struct LengthCase {
    const char *name;
    std::string text;
    unsigned int len;
    std::string field;  // what bytes 1 on carry
};
// Test names and failure messages show the case by its name.
void PrintTo(const LengthCase &c, std::ostream *os) {
    *os << c.name;
}

class SerialNumberLength : public SerialNumberWrite,
                           public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SerialNumberLength, SendsAtMostThirtyOneCharactersOfTheText) {
    const LengthCase &c = GetParam();
    // An exact-size copy, so a read past the text's end is caught.
    auto text = std::make_unique<char[]>(c.text.size() + 1);
    std::copy(c.text.begin(), c.text.end(), text.get());
    text[c.text.size()] = '\0';

    EXPECT_EQ(morvane_set_serial_number(device, text.get(), c.len), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(sent(), report_with(c.field));
    // Byte 32 stays zero in every case, since at most 31 characters are sent.
    EXPECT_EQ(sent()[32], 0);
    EXPECT_EQ(stored_serial(), c.field);
}

// 45 characters: four groups of ten and five more, so the first 31 end just inside the fourth
// group.
const std::string k45(
    "0123456789"
    "abcdefghij"
    "ABCDEFGHIJ"
    "klmnopqrst"
    "KLMNO");

// The length is cut at 31 and at the text's end, whichever comes first: len 40, 31 and 32 all send
// 31 characters, len 3 sends three, len 0 sends none, and a 3-character text with len 31 sends its
// 3.
INSTANTIATE_TEST_SUITE_P(Cases, SerialNumberLength,
                         ::testing::Values(LengthCase{"Len40", k45, 40, k45.substr(0, 31)},
                                           LengthCase{"Len31", k45, 31, k45.substr(0, 31)},
                                           LengthCase{"Len32", k45, 32, k45.substr(0, 31)},
                                           LengthCase{"LenShorterThanText", "ABCDEFGH", 3, "ABC"},
                                           LengthCase{"LenZeroSendsAnEmptyNumber", "ABCDEFGH", 0,
                                                      ""},
                                           LengthCase{"TextEndsBeforeLen", "ABC", 31, "ABC"},
                                           LengthCase{"EmptyText", "", 40, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// A null text fails at once, before any access to the pad, and the error is also logged.
TEST_F(SerialNumberWrite, ANullTextIsRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(morvane_set_serial_number(device, nullptr, 8), MORVANE_CODE_ERROR);
    EXPECT_TRUE(pad->log().empty());
    EXPECT_STREQ(morvane_get_last_error(),
                 "Parameter passed into morvane_set_serial_number was null.");
    EXPECT_TRUE(
        log.contains("Error reported: Parameter passed into morvane_set_serial_number was null."));
}

}  // namespace
