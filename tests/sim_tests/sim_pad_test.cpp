// The simulated pad on its own: its report table, storage, log helpers and
// fault injection.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "reports/maintenance_internal.h"
#include "sim/sim_pad.h"
#include "support/byte_helpers.h"

namespace morvane::sim {
namespace {

// Returns a zeroed buffer of the given length with the id in byte 0. The length must be at least
// 1.
std::vector<uint8_t> report(uint8_t id, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    bytes[0] = id;
    return bytes;
}

// Returns the pad's own verdict on the get; the answer bytes are thrown away.
bool get(SimPad &pad, uint8_t id, size_t length) {
    auto bytes = report(id, length);
    return pad.get_feature(bytes.data(), bytes.size());
}

bool set(SimPad &pad, uint8_t id, size_t length) {
    auto bytes = report(id, length);
    return pad.set_feature(bytes.data(), bytes.size());
}

// Every family module of the test binary adds to every pad; this one marks
// report 21 so the test below can see that installers run.
void mark_power_state(SimPad &pad) {
    // The installer stores report 21 as {21, 0x5A}. The storage test checks byte 1 of a fresh pad.
    std::vector<uint8_t> bytes = {21, 0x5A};
    pad.store(21, bytes);
}
// This static object registers the installer at program start, before any test builds a pad.
const RegisterInstaller mark_power_state_installer(&mark_power_state);

struct LengthCase {
    uint8_t id;
    size_t length;
};

void PrintTo(const LengthCase &c, std::ostream *os) {
    *os << "report " << int(c.id) << " of " << c.length << " bytes";
}

class DeclaredLengthTest : public ::testing::TestWithParam<LengthCase> {};

// Each declared length is accepted. A get one byte longer and a set one byte shorter are both
// refused, in that order, and each leaves a violation. For example, report 10 takes 2 bytes, so
// the set is tried with 1 byte.
TEST_P(DeclaredLengthTest, AcceptsItsLengthAndRefusesOneMoreOrLess) {
    const LengthCase c = GetParam();
    SimPad pad;
    EXPECT_EQ(pad.report_length(c.id), c.length);
    EXPECT_TRUE(get(pad, c.id, c.length));
    EXPECT_TRUE(pad.violations().empty());

    EXPECT_FALSE(get(pad, c.id, c.length + 1));
    EXPECT_FALSE(set(pad, c.id, c.length - 1));
    ASSERT_EQ(pad.violations().size(), 2u);
    EXPECT_NE(pad.violations()[0].find("get of report"), std::string::npos);
    EXPECT_NE(pad.violations()[1].find("set of report"), std::string::npos);
    EXPECT_NE(pad.last_failure().find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    ReportTable, DeclaredLengthTest,
    ::testing::Values(LengthCase{10, 2}, LengthCase{11, 65}, LengthCase{13, 73},
                      LengthCase{26, 2049}, LengthCase{27, 35}, LengthCase{100, 10},
                      LengthCase{105, 1031}, LengthCase{110, 148}, LengthCase{111, 148},
                      LengthCase{112, 50}, LengthCase{142, 1045}, LengthCase{152, 54},
                      LengthCase{162, 80}, LengthCase{230, 69}, LengthCase{253, 67}),
    [](const ::testing::TestParamInfo<LengthCase> &info) {
        return "Report" + std::to_string(info.param.id);
    });

TEST(SimPadTable, RefusesAnUndeclaredIdAndRecordsIt) {
    SimPad pad;
    // Each of these ids is undeclared, so every get is refused and leaves one violation. Entry 4
    // of the violations belongs to the fifth id, 99.
    for (uint8_t id : {0, 1, 12, 24, 99, 106, 116, 200, 255}) {
        EXPECT_EQ(pad.report_length(id), 0u) << int(id);
        EXPECT_FALSE(get(pad, id, 2)) << int(id);
    }
    EXPECT_EQ(pad.violations().size(), 9u);
    EXPECT_EQ(pad.violations()[4], "get of undeclared report 99");
    // A refused get is still logged, with ok set to false.
    const auto entry = pad.last(Direction::Get, 255);
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(entry->ok);
}

// A region report is region_count * (max_caption_length + 29) + 1 bytes long. Here that is 5 * (30
// + 29) + 1 = 296. With the default 3 regions and captions of 20 it is 3 * 49 + 1 = 148, as in the
// table above. Reports 112 and 152 grow with the caption: 50 becomes 60 and 54 becomes 64.
TEST(SimPadTable, RegionLengthsFollowTheProfile) {
    Profile profile;
    profile.region_count = 5;
    profile.max_caption_length = 30;
    SimPad pad(profile);
    EXPECT_EQ(pad.report_length(110), 5u * (30 + 29) + 1);
    EXPECT_EQ(pad.report_length(111), 5u * (30 + 29) + 1);
    EXPECT_EQ(pad.report_length(112), 60u);
    EXPECT_EQ(pad.report_length(152), 64u);
}

// A legacy pad declares none of ids 140 to 172, and byte 45 of its report 11 is 0. A default pad
// has 1 there.
TEST(SimPadTable, LegacyPadDeclaresNoScreenOrResourceReport) {
    SimPad pad(Profile::legacy());
    for (int id = 140; id <= 172; ++id) EXPECT_FALSE(pad.declares(static_cast<uint8_t>(id))) << id;
    EXPECT_TRUE(pad.declares(110));
    EXPECT_TRUE(pad.declares(115));
    EXPECT_EQ(pad.stored(11)[45], 0) << "capabilities say: no screens and resources";
    EXPECT_EQ(SimPad().stored(11)[45], 1);
}

// A pad without a display still declares report 100, but every byte after the id is zero.
TEST(SimPadTable, PadWithoutDisplayDeclaresNoDisplayContentReport) {
    SimPad pad(Profile::no_display());
    for (uint8_t id : {101, 103, 104, 105, 140, 162}) EXPECT_FALSE(pad.declares(id)) << int(id);
    EXPECT_TRUE(pad.declares(100));
    const auto info = pad.stored(100);
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 1, info.end()), std::vector<uint8_t>(9, 0));
}

// An output report is taken like a set of its id: a length other than the
// pad's is refused before any report behaviour sees the bytes.
struct OutputCase {
    const char *name;
    std::vector<uint8_t> bytes;
    // It is read before and after the refused output and must come back byte for byte the same.
    uint8_t witness;  // a report whose answer the output must not change
    // The one violation text the pad must record.
    const char *violation;
    // The exact text last_failure must then hold.
    const char *failure;
};

void PrintTo(const OutputCase &c, std::ostream *os) {
    *os << c.name;
}

// A serial-number write of 36 bytes: the right key at bytes 33 and 34, then
// one byte too many.
std::vector<uint8_t> long_serial_write() {
    // Even with the right key at bytes 33 and 34, the 36 bytes are one more than report 27's
    // length of 35. The length check alone must refuse the write.
    std::vector<uint8_t> bytes(36, 'S');
    bytes[0] = 27;
    bytes[33] = maintenance::serial_write_key().first;
    bytes[34] = maintenance::serial_write_key().second;
    return bytes;
}

class RefusedOutputTest : public ::testing::TestWithParam<OutputCase> {};

// The witness lambda gets the witness report at its declared length and checks that the get itself
// succeeds.
TEST_P(RefusedOutputTest, IsAnsweredWithAnErrorAndChangesNothing) {
    const OutputCase &c = GetParam();
    SimPad pad;
    auto witness = [&] {
        auto bytes = report(c.witness, pad.report_length(c.witness));
        EXPECT_TRUE(pad.get_feature(bytes.data(), bytes.size()));
        return bytes;
    };
    const auto before = witness();
    std::vector<uint8_t> sent = c.bytes;

    EXPECT_FALSE(pad.set_output(sent.data(), sent.size()));
    EXPECT_EQ(pad.last_failure(), c.failure);
    EXPECT_EQ(pad.violations(), std::vector<std::string>{c.violation});
    // The refused output is logged with ok false and with the bytes exactly as sent.
    const auto entry = pad.last(Direction::Output, c.bytes[0]);
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(entry->ok);
    EXPECT_EQ(entry->bytes, c.bytes);
    EXPECT_EQ(witness(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, RefusedOutputTest,
    ::testing::Values(OutputCase{"ShortSerialNumber",
                                 {27, 0, 0},
                                 27,
                                 "output of report 27 with length 3, the pad's length is 35",
                                 "Pad refused report 27 of length 3"},
                      OutputCase{"LongSerialNumber", long_serial_write(), 27,
                                 "output of report 27 with length 36, the pad's length is 35",
                                 "Pad refused report 27 of length 36"},
                      OutputCase{"ShortDeviceRegion",
                                 {152, 1, 0},
                                 110,
                                 "output of report 152 with length 3, the pad's length is 54",
                                 "Pad refused report 152 of length 3"},
                      OutputCase{"LongRunMode",
                                 {10, 1, 0},
                                 10,
                                 "output of report 10 with length 3, the pad's length is 2",
                                 "Pad refused report 10 of length 3"},
                      OutputCase{"Undeclared",
                                 {7, 1, 2},
                                 22,
                                 "output of undeclared report 7",
                                 "Pad does not declare report 7"}),
    [](const ::testing::TestParamInfo<OutputCase> &info) { return info.param.name; });

// Report 11 is 65 bytes long. Reading 16-bit little-endian values at offsets 9 and 11 gives the
// 240 by 64 display.
TEST(SimPadStorage, InitialBytesFollowTheProfile) {
    SimPad pad;
    EXPECT_EQ(pad.stored(100), (std::vector<uint8_t>{100, 240, 0, 64, 0, 1, 40, 8, 3, 20}));
    const auto caps = pad.stored(11);
    EXPECT_EQ(caps.size(), 65u);
    EXPECT_EQ(caps[5], 1) << "display_id: 240 x 64 black and white";
    EXPECT_EQ(caps[8], 1);
    EXPECT_EQ(morvane::test_support::le16(caps, 9), 240);
    EXPECT_EQ(morvane::test_support::le16(caps, 11), 64);
    EXPECT_EQ(pad.stored(22), (std::vector<uint8_t>{22, 1, 4, 2, 2, 3, 87, 0x10, 0x5a}));
    EXPECT_EQ(pad.stored(21)[1], 0x5A) << "registered installers run for every pad";
}

TEST(SimPadStorage, SetStoresAndGetReturnsWhatWasStored) {
    SimPad pad;
    std::vector<uint8_t> written = {41, 1, 2, 3, 4, 5};
    ASSERT_TRUE(pad.set_feature(written.data(), written.size()));
    std::vector<uint8_t> read = report(41, 6);
    ASSERT_TRUE(pad.get_feature(read.data(), read.size()));
    EXPECT_EQ(read, written);
    EXPECT_EQ(pad.stored(41), written);
}

// The installed pair takes over report 20 from plain storage. The get handler writes 0x77 into
// byte 1, and the set handler counts its calls and refuses.
TEST(SimPadStorage, InstalledHandlerReplacesStorage) {
    SimPad pad;
    int sets = 0;
    pad.install(20, ReportHandler{[](SimPad &, std::span<uint8_t> bytes) {
                                      bytes[1] = 0x77;
                                      return true;
                                  },
                                  [&sets](SimPad &, std::span<const uint8_t>) {
                                      ++sets;
                                      return false;
                                  }});
    auto bytes = report(20, 4);
    ASSERT_TRUE(pad.get_feature(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[1], 0x77);
    EXPECT_FALSE(pad.set_feature(bytes.data(), bytes.size()));
    EXPECT_EQ(sets, 1);
    // A set refused by a handler sets the failure text without a length, and records no violation.
    EXPECT_EQ(pad.last_failure(), "Pad refused report 20");
    EXPECT_TRUE(pad.violations().empty()) << "a refused command is no protocol violation";
}

// A pad stalls a write of a report it only answers: nothing is stored, so
// its later answers (and every open that reads them) stay as they were.
class ReadOnlyReportTest : public ::testing::TestWithParam<LengthCase> {};

// For each of these ids, both a set and an output of the declared length are refused. The stored
// bytes and later gets stay as they were, and each refusal leaves its own violation.
TEST_P(ReadOnlyReportTest, WritesAreRefusedAndStoreNothing) {
    const LengthCase c = GetParam();
    SimPad pad;
    EXPECT_TRUE(pad.read_only(c.id));
    const std::vector<uint8_t> stored = pad.stored(c.id);
    std::vector<uint8_t> before = report(c.id, c.length);
    ASSERT_TRUE(pad.get_feature(before.data(), before.size()));
    std::vector<uint8_t> written(c.length, 0xA5);
    written[0] = c.id;
    EXPECT_FALSE(pad.set_feature(written.data(), written.size()));
    EXPECT_EQ(pad.last_failure(), "Pad refused report " + std::to_string(c.id));
    EXPECT_FALSE(pad.set_output(written.data(), written.size()));
    EXPECT_EQ(pad.stored(c.id), stored);
    std::vector<uint8_t> after = report(c.id, c.length);
    ASSERT_TRUE(pad.get_feature(after.data(), after.size()));
    EXPECT_EQ(after, before);
    const std::string id = std::to_string(c.id);
    EXPECT_EQ(pad.violations(), (std::vector<std::string>{"set of read-only report " + id,
                                                          "output of read-only report " + id}));
}

INSTANTIATE_TEST_SUITE_P(IdentityAndReadBacks, ReadOnlyReportTest,
                         ::testing::Values(LengthCase{11, 65}, LengthCase{16, 2}, LengthCase{22, 9},
                                           LengthCase{23, 9}, LengthCase{40, 5}, LengthCase{43, 9},
                                           LengthCase{100, 10}));

// These ids accept writes.
TEST(SimPadStorage, WritableReportsAreNotReadOnly) {
    SimPad pad;
    for (const uint8_t id : {10, 13, 15, 41, 102, 131}) EXPECT_FALSE(pad.read_only(id)) << int(id);
}

TEST(SimPadLog, RecordsDirectionIdLengthBytesAndResult) {
    SimPad pad;
    ASSERT_TRUE(get(pad, 22, 9));
    ASSERT_TRUE(get(pad, 13, 73));
    ASSERT_TRUE(set(pad, 10, 2));
    std::vector<uint8_t> output = {15, 1, 2};
    ASSERT_TRUE(pad.set_output(output.data(), output.size()));

    const auto log = pad.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].direction, Direction::Get);
    EXPECT_EQ(log[0].length, 9u);
    // For a get the log holds the answer the pad gave, not the zeroed request.
    EXPECT_EQ(log[0].bytes, pad.stored(22)) << "a get logs the answer";
    EXPECT_TRUE(log[0].ok);
    EXPECT_EQ(log[3].bytes, output);

    using Seq = std::vector<std::pair<Direction, uint8_t>>;
    // By default sequence() leaves out the get of report 13 that the log holds. Passing false
    // returns all four entries.
    EXPECT_EQ(pad.sequence(),
              (Seq{{Direction::Get, 22}, {Direction::Set, 10}, {Direction::Output, 15}}));
    EXPECT_EQ(pad.sequence(false).size(), 4u);
    EXPECT_EQ(pad.count(Direction::Get, 13), 1u);
    EXPECT_EQ(pad.count(Direction::Set, 13), 0u);
    EXPECT_FALSE(pad.last(Direction::Set, 22).has_value());

    pad.clear_log();
    EXPECT_TRUE(pad.log().empty());
}

// The log keeps at most kLogLimit entries. After kLogLimit gets and one set, the oldest get is
// dropped, so the set is last and only kLogLimit - 1 gets remain.
TEST(SimPadLog, KeepsTheNewestEntriesUpToItsLimit) {
    SimPad pad;
    for (size_t i = 0; i < SimPad::kLogLimit; ++i) ASSERT_TRUE(get(pad, 22, 9));
    ASSERT_TRUE(set(pad, 10, 2));
    const auto log = pad.log();
    EXPECT_EQ(log.size(), SimPad::kLogLimit);
    EXPECT_EQ(log.back().id, 10);
    EXPECT_EQ(pad.count(Direction::Get, 22), SimPad::kLogLimit - 1);
}

TEST(SimPadFaults, NthGetOfAnIdFailsOnce) {
    SimPad pad;
    ASSERT_TRUE(get(pad, 41, 6));
    // Counting starts at this call, so the get of 41 before it does not count. Here the second
    // later get of report 41 fails, once, while gets of other ids and sets of 41 are not counted.
    pad.fail_nth_get(41, 2);
    EXPECT_TRUE(get(pad, 41, 6));
    EXPECT_TRUE(get(pad, 100, 10)) << "other ids are not counted";
    EXPECT_FALSE(get(pad, 41, 6));
    EXPECT_EQ(pad.last_failure(), "Injected failure of report 41");
    EXPECT_TRUE(get(pad, 41, 6));
    EXPECT_TRUE(set(pad, 41, 6)) << "gets and sets are counted apart";
}

TEST(SimPadFaults, NthSetFailsAndStoresNothing) {
    SimPad pad;
    // The first set of report 41 from here fails and stores nothing. The next identical set stores
    // the bytes.
    pad.fail_nth_set(41, 1);
    std::vector<uint8_t> written = {41, 9, 9, 9, 9, 9};
    EXPECT_FALSE(pad.set_feature(written.data(), written.size()));
    EXPECT_NE(pad.stored(41), written);
    EXPECT_TRUE(pad.set_feature(written.data(), written.size()));
    EXPECT_EQ(pad.stored(41), written);
}

TEST(SimPadFaults, EverythingAfterKFails) {
    SimPad pad;
    // Gets and sets both count toward the 2 allowed accesses. Every access after them fails until
    // clear_faults.
    pad.fail_after(2);
    EXPECT_TRUE(get(pad, 22, 9));
    EXPECT_TRUE(set(pad, 10, 2));
    EXPECT_FALSE(get(pad, 22, 9));
    EXPECT_FALSE(get(pad, 13, 73));
    pad.clear_faults();
    EXPECT_TRUE(get(pad, 22, 9));
}

TEST(SimPadFaults, UnpluggedPadAnswersNothing) {
    SimPad pad;
    // An unplugged pad fails every access with one fixed text and records no violations.
    pad.unplug();
    EXPECT_TRUE(pad.unplugged());
    EXPECT_FALSE(get(pad, 22, 9));
    EXPECT_FALSE(set(pad, 10, 2));
    EXPECT_EQ(pad.last_failure(), "Device has been unplugged.");
    EXPECT_TRUE(pad.violations().empty());
}

// Input comes out first in, first out. An empty queue yields an empty optional.
TEST(SimPadInput, QueueDeliversInOrder) {
    SimPad pad;
    pad.push_input({1, 2, 3});
    pad.push_input({2, 0});
    EXPECT_EQ(pad.pending_input(), 2u);
    EXPECT_EQ(pad.pop_input(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pad.pop_input(), (std::vector<uint8_t>{2, 0}));
    EXPECT_FALSE(pad.pop_input().has_value());
}

// A node hands the queue on from its listener: the report must be there and
// the pad free for other threads.
TEST(SimPadInput, QueuedListenersRunAfterThePushOutsideThePadsLock) {
    // The listener runs after push_input has queued the report, so it can pop it. Another thread
    // then tries the pad's mutex, and success shows the listener is not called while the pad's
    // lock is held.
    SimPad pad;
    std::vector<std::optional<std::vector<uint8_t>>> taken;
    bool lockable_elsewhere = false;
    pad.on_input_queued([&] {
        taken.push_back(pad.pop_input());
        std::thread other([&] {
            lockable_elsewhere = pad.mutex().try_lock();
            if (lockable_elsewhere)
                pad.mutex().unlock();
        });
        other.join();
    });
    pad.push_input({1, 2, 3});
    EXPECT_EQ(taken, (std::vector<std::optional<std::vector<uint8_t>>>{{{1, 2, 3}}}));
    EXPECT_TRUE(lockable_elsewhere);
}

}  // namespace
}  // namespace morvane::sim
