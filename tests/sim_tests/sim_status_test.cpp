// The scripted status report 13 of the simulated pad.
#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {
namespace {

// The outcome of one read of status report 13: whether get_feature succeeded, and the 73-byte
// buffer as the call left it.
struct StatusRead {
    bool ok;
    std::vector<uint8_t> bytes;
};

// Asks for report 13 by putting its id in byte 0 of a zeroed 73-byte buffer; each call is one
// status read, as the pad's status_reads counter shows.
StatusRead read_status(SimPad &pad) {
    std::vector<uint8_t> bytes(73, 0);
    bytes[0] = 13;
    const bool ok = pad.get_feature(bytes.data(), bytes.size());
    return {ok, bytes};
}

TEST(SimStatus, IdlePadReportsIdleAndNoLock) {
    SimPad pad;
    const StatusRead status = read_status(pad);
    ASSERT_TRUE(status.ok);
    EXPECT_EQ(status.bytes[0], 13);
    // Byte 1 is the pad's state, 0x10 when idle; byte 3 holds the interlock bits, none of them set
    // here.
    EXPECT_EQ(status.bytes[1], 0x10);
    EXPECT_EQ(status.bytes[3], 0);
    EXPECT_EQ(pad.status_reads(), 1);
}

TEST(SimStatus, InitialisingForNReads) {
    SimPad pad(Profile::slow_start(2));
    // slow_start(2) makes the first two reads report 0x01 and the third 0x10;
    // script_initialising(1) then adds one more 0x01 read.
    EXPECT_EQ(read_status(pad).bytes[1], 0x01);
    EXPECT_EQ(read_status(pad).bytes[1], 0x01);
    EXPECT_EQ(read_status(pad).bytes[1], 0x10);

    pad.script_initialising(1);
    EXPECT_EQ(read_status(pad).bytes[1], 0x01);
    EXPECT_EQ(read_status(pad).bytes[1], 0x10);
}

TEST(SimStatus, InterlockBitsBusyForTheirOwnNumberOfReads) {
    SimPad pad;
    pad.script_interlock(kReportBuffer | kRegion, 1);
    pad.script_interlock(kScreen, 2);
    // Each scripted group counts down on its own and byte 3 is their OR: read one has all three
    // bits, read two only kScreen, whose count was 2, and read three none.
    EXPECT_EQ(read_status(pad).bytes[3], kReportBuffer | kRegion | kScreen);
    EXPECT_EQ(read_status(pad).bytes[3], kScreen);
    EXPECT_EQ(read_status(pad).bytes[3], 0);
}

TEST(SimStatus, StuckInterlockStaysUntilCleared) {
    SimPad pad;
    // A count of -1 keeps the bit set on every read; a count of 0 clears it.
    pad.script_interlock(kCalibrate, -1);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(read_status(pad).bytes[3], kCalibrate);
    pad.script_interlock(kCalibrate, 0);
    EXPECT_EQ(read_status(pad).bytes[3], 0);
}

TEST(SimStatus, FailingStatusReadsAreCountedAndLogged) {
    SimPad pad;
    pad.fail_status_reads(true);
    EXPECT_FALSE(read_status(pad).ok);
    EXPECT_EQ(pad.status_reads(), 1);
    EXPECT_EQ(pad.last_failure(), "Status report could not be read.");
    ASSERT_TRUE(pad.last(Direction::Get, 13).has_value());
    EXPECT_FALSE(pad.last(Direction::Get, 13)->ok);
    pad.fail_status_reads(false);
    EXPECT_TRUE(read_status(pad).ok);
}

TEST(SimStatus, StoredLastErrorIsReportedAndClearedByAWrite) {
    SimPad pad;
    std::vector<uint8_t> status = pad.stored(13);
    status[2] = 0x01;  // calibration required
    status[7] = 0x34;
    status[8] = 0x12;
    status[9] = 'E';
    pad.store(13, status);
    pad.script_interlock(kDisplay, -1);
    // The bytes stored for report 13 come back as stored, with byte 3 replaced by the scripted
    // interlock bits.
    EXPECT_EQ(read_status(pad).bytes, [&] {
        auto expected = status;
        expected[3] = kDisplay;
        return expected;
    }());

    std::vector<uint8_t> clear(73, 0);
    clear[0] = 13;
    // Writing report 13 clears the stored bytes from 7 to 72, the 66 compared below, while bytes 1
    // to 3 keep their values.
    ASSERT_TRUE(pad.set_feature(clear.data(), clear.size()));
    const StatusRead after = read_status(pad);
    EXPECT_EQ(after.bytes[1], 0x10) << "the pad's state stays";
    EXPECT_EQ(after.bytes[2], 0x01);
    EXPECT_EQ(after.bytes[3], kDisplay);
    EXPECT_EQ(std::vector<uint8_t>(after.bytes.begin() + 7, after.bytes.end()),
              std::vector<uint8_t>(66, 0));
}

}  // namespace
}  // namespace morvane::sim
