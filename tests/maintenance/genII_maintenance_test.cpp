// Second-generation maintenance (report 230): the byte-exact request of
// every command, the decoding of the replies, the pad's state machine as
// the commands drive it, and the failure values and lines.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maintenance/maintenance_test_support.h"
#include "morvane/morvane-maintenance.h"
#include "sim/sim_maintenance.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;
using morvane::testing::DriverAnswering;
using morvane::testing::steps;
using Steps = std::vector<std::string>;

// The GUID written by the set tests; its 16 bytes are all distinct, so a misplaced byte shows.
constexpr std::array<uint8_t, 16> kNewGuid = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                              0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// Builds a GUID record with only the 16 bytes set; the report id and the rest stay zero.
morvane_hid_feature_guid guid_record(const std::array<uint8_t, 16> &bytes) {
    morvane_hid_feature_guid guid{};
    std::memcpy(guid.guid, bytes.data(), bytes.size());
    return guid;
}

class GenIIMaintenance : public morvane::sim::SimFixture {
  protected:
    // Warning lines of the library log, in order; most tests here compare them whole.
    std::vector<std::string> warnings() const { return log.messages(MORVANE_DEBUG_LEVEL_WARNING); }
};

// One command of the request table: how to call it, the request bytes it must send, and whether it
// then reads a reply.
struct RequestCase {
    const char *name;
    std::function<void(morvane_device *)> call;
    std::map<size_t, uint8_t> bytes;  // every other byte after byte 0 is 0
    bool reads_reply;
};
// Test names and failure messages show the case by its name.
void PrintTo(const RequestCase &c, std::ostream *os) {
    *os << c.name;
}

// Runs SendsExactlyItsCommandBytes once for each RequestCase listed in the Commands instantiation.
class GenIIRequest : public GenIIMaintenance, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(GenIIRequest, SendsExactlyItsCommandBytes) {
    const RequestCase &c = GetParam();
    c.call(device);

    // A request is 69 bytes: report id 230 at byte 0 and 68 command bytes, all zero save the
    // offsets the case lists.
    std::vector<uint8_t> expected(69, 0);
    expected[0] = 230;
    for (const auto &[offset, value] : c.bytes) expected[offset] = value;
    // The first logged access is the request itself; the status-read check below rules out a wait
    // before it.
    const auto request = pad->log().front();
    EXPECT_EQ(request.direction, Direction::Set);
    EXPECT_EQ(request.bytes, expected);
    // Only the queries follow their request with a read of report 230.
    EXPECT_EQ(steps(*pad), c.reads_reply ? (Steps{"set 230", "get 230"}) : (Steps{"set 230"}));
    // No interlock waits, no run-mode switches.
    EXPECT_EQ(pad->status_reads(), 0);
}

// Marker bytes 1 to 3, then the 16 GUID bytes at offsets 4 to 19.
std::map<size_t, uint8_t> guid_write_bytes() {
    std::map<size_t, uint8_t> bytes = {{1, 'u'}, {2, 'I'}, {3, 'D'}};
    for (size_t i = 0; i < kNewGuid.size(); ++i) bytes[4 + i] = kNewGuid[i];
    return bytes;
}

// The PID goes out little-endian at bytes 5 and 6, so 0x1234 gives 0x34 then 0x12. With PID 0 only
// command byte 205 is sent, which is also all the hardware-configuration query sends.
INSTANTIATE_TEST_SUITE_P(
    Commands, GenIIRequest,
    ::testing::Values(
        RequestCase{"Tune",
                    [](morvane_device *d) { morvane_genII_tune(d); },
                    {{1, 0x54}, {2, 0x54}, {3, 0x2B}},
                    false},
        RequestCase{"AbortTune",
                    [](morvane_device *d) { morvane_genII_abort_tune(d); },
                    {{1, 0x54}, {2, 0x54}, {3, 0x2D}},
                    false},
        RequestCase{"Reboot",
                    [](morvane_device *d) { morvane_genII_reboot(d); },
                    {{1, 0x52}, {2, 0x52}, {3, 0x42}},
                    false},
        RequestCase{"TuningStatus",
                    [](morvane_device *d) { morvane_genII_get_tuning_status(d); },
                    {{1, 0x54}, {2, 0x54}, {3, 0x35}},
                    true},
        RequestCase{"SetPid",
                    [](morvane_device *d) { morvane_genII_set_device_pid(d, 0x1234); },
                    {{1, 205}, {5, 0x34}, {6, 0x12}},
                    false},
        RequestCase{"SetPidZero",
                    [](morvane_device *d) { morvane_genII_set_device_pid(d, 0); },
                    {{1, 205}},
                    false},
        RequestCase{"HardwareConfiguration",
                    [](morvane_device *d) { morvane_genII_query_hardware_configuration(d); },
                    {{1, 205}},
                    true},
        RequestCase{"GetGuid",
                    [](morvane_device *d) { morvane_genII_get_hardware_GUID(d); },
                    {{1, 0x75}},
                    true},
        RequestCase{
            "SetGuid",
            [](morvane_device *d) { morvane_genII_set_hardware_GUID(d, guid_record(kNewGuid)); },
            guid_write_bytes(), false}),
    [](const auto &info) { return std::string(info.param.name); });

// Pins how one tuning byte splits into mode, aborted flag and state, with the gain given beside it
// reported as it is.
TEST_F(GenIIMaintenance, ATuningByteOf0x0BDecodesIntoModeAbortedAndState) {
    morvane::sim::set_tuning_byte(*pad, 0x0B, 9);
    const morvane_hid_feature_tuning_status status = morvane_genII_get_tuning_status(device);
    EXPECT_EQ(status.report_id, 230);
    EXPECT_EQ(status.command_id, 0x54);  // the pad echoes the request's byte 1
    EXPECT_EQ(status.tuning_mode, 1);
    EXPECT_EQ(status.tuning_aborted, 2);
    EXPECT_EQ(status.tuning_state, MORVANE_LOCATION_2_STYLUS_DOWN);
    EXPECT_EQ(status.gain_setting, 9);
}

// Walks the pad's tuning states: the tune turns the mode on at the first location, each
// advance_tuning moves one step, and the abort clears the mode, sets aborted to 2 and keeps the
// state reached.
TEST_F(GenIIMaintenance, TuningRunsThroughTheLocationsUntilAborted) {
    struct Expected {
        uint8_t mode, aborted;
        morvane_tuning_state state;
    };
    // Reads the status afresh on each check; the gain stays the pad's fixed value throughout.
    auto check = [&](const Expected &e, const char *when) {
        const morvane_hid_feature_tuning_status s = morvane_genII_get_tuning_status(device);
        EXPECT_EQ(s.tuning_mode, e.mode) << when;
        EXPECT_EQ(s.tuning_aborted, e.aborted) << when;
        EXPECT_EQ(s.tuning_state, e.state) << when;
        EXPECT_EQ(s.gain_setting, morvane::sim::kSimTuningGain) << when;
    };
    check({0, 0, MORVANE_LOCATION_1_STYLUS_DOWN}, "before");
    ASSERT_EQ(morvane_genII_tune(device), MORVANE_CODE_SUCCESS);
    check({1, 0, MORVANE_LOCATION_1_STYLUS_DOWN}, "started");
    morvane::sim::advance_tuning(*pad);
    check({1, 0, MORVANE_LOCATION_1_STYLUS_UP}, "first location done");
    // Two more steps lead to the second location's stylus-up state.
    morvane::sim::advance_tuning(*pad);
    morvane::sim::advance_tuning(*pad);
    check({1, 0, MORVANE_LOCATION_2_STYLUS_UP}, "last location");
    ASSERT_EQ(morvane_genII_abort_tune(device), MORVANE_CODE_SUCCESS);
    check({0, 2, MORVANE_LOCATION_2_STYLUS_UP}, "aborted");
}

// A reboot only reaches the pad; the record stays open.
TEST_F(GenIIMaintenance, ARebootReachesThePad) {
    EXPECT_EQ(morvane_genII_reboot(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane::sim::reboots(*pad), 1);
    // The library keeps the record as it is.
    EXPECT_EQ(device->open, 1);
}

TEST_F(GenIIMaintenance, SettingThePidLogsItsAttemptBeforeTheWrite) {
    EXPECT_EQ(morvane_genII_set_device_pid(device, 0x1234), MORVANE_CODE_SUCCESS);
    // The PID is logged in decimal: 0x1234 is 4660, and 0x4321 below is 17185.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"Attempting to set PID: 4660"}));
    EXPECT_EQ(morvane::sim::product_id(*pad), 0x1234);

    // The next write fails; the attempt line still comes first, and the pad keeps the earlier PID.
    pad->fail_nth_set(230, 1);
    log.clear();
    EXPECT_EQ(morvane_genII_set_device_pid(device, 0x4321), MORVANE_CODE_ERROR);
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{"Attempting to set PID: 17185",
                                        "Unable to set report: Injected failure of report 230"}));
    EXPECT_EQ(morvane::sim::product_id(*pad), 0x1234);
    // Both lines carry the command's own name.
    for (const morvane::sim::LogLine &line : log.lines()) {
        if (line.level == MORVANE_DEBUG_LEVEL_WARNING) {
            EXPECT_EQ(line.function, "morvane_genII_set_device_pid") << line.message;
        }
    }
}

// The query returns reply byte 2 as a plain value, so 0xFF comes back as 255 and not as -1, which
// stands for failure.
TEST_F(GenIIMaintenance, TheHardwareConfigurationIsTheReplysByteTwo) {
    EXPECT_EQ(morvane_genII_query_hardware_configuration(device),
              morvane::sim::kSimHardwareConfiguration);
    morvane::sim::set_hardware_configuration(*pad, 0xFF);
    EXPECT_EQ(morvane_genII_query_hardware_configuration(device), 255);
    morvane::sim::set_hardware_configuration(*pad, 0);
    EXPECT_EQ(morvane_genII_query_hardware_configuration(device), 0);
    // The query carries product id 0, which changes nothing.
    EXPECT_EQ(morvane::sim::product_id(*pad), pad->profile().product_id);
}

// The GUID read takes reply bytes 4 to 19; before any write the pad holds its built-in GUID.
TEST_F(GenIIMaintenance, AGuidWrittenReadsBackTheSame) {
    const morvane_hid_feature_guid before = morvane_genII_get_hardware_GUID(device);
    EXPECT_EQ(before.report_id, 230);
    EXPECT_EQ(std::memcmp(before.guid, morvane::sim::kSimHardwareGuid.data(), 16), 0);

    ASSERT_EQ(morvane_genII_set_hardware_GUID(device, guid_record(kNewGuid)), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane::sim::hardware_guid(*pad), kNewGuid);
    const morvane_hid_feature_guid after = morvane_genII_get_hardware_GUID(device);
    EXPECT_EQ(after.report_id, 230);
    EXPECT_EQ(std::memcmp(after.guid, kNewGuid.data(), 16), 0);
    // Taken from reply bytes 4 to 19.
    const auto reply = pad->last(Direction::Get, 230)->bytes;
    EXPECT_EQ(std::memcmp(reply.data() + 4, kNewGuid.data(), 16), 0);
}

// The four write commands share one failure path: the set fails, one warning carries the driver
// text, and the last error is that text alone.
TEST_F(GenIIMaintenance, CommandsFailWithTheSetLine) {
    const std::vector<std::function<morvane_error_code()>> commands = {
        [&] { return morvane_genII_tune(device); },
        [&] { return morvane_genII_abort_tune(device); },
        [&] { return morvane_genII_reboot(device); },
        [&] { return morvane_genII_set_hardware_GUID(device, guid_record(kNewGuid)); },
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        // A failure is armed again for each command before it runs.
        pad->fail_nth_set(230, 1);
        log.clear();
        EXPECT_EQ(commands[i](), MORVANE_CODE_ERROR) << i;
        EXPECT_EQ(
            warnings(),
            (std::vector<std::string>{"Unable to set report: Injected failure of report 230"}))
            << i;
        EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 230");
    }
    // Since every command failed at its set, the pad counted no reboot and kept its GUID.
    EXPECT_EQ(morvane::sim::reboots(*pad), 0);
    EXPECT_EQ(morvane::sim::hardware_guid(*pad), morvane::sim::kSimHardwareGuid);
}

// One way a query can fail, with the warning line and the steps it must leave.
struct QueryFailure {
    const char *name;
    bool request_fails;  // else the reply read fails
    const char *line;
    Steps steps;
};
// Test names and failure messages show the case by its name.
void PrintTo(const QueryFailure &c, std::ostream *os) {
    *os << c.name;
}

class GenIIQueryFailure : public GenIIMaintenance,
                          public ::testing::WithParamInterface<QueryFailure> {
  protected:
    // Arms the failure before each test body runs, so every query test below meets it.
    void SetUp() override {
        GenIIMaintenance::SetUp();
        if (GetParam().request_fails)
            pad->fail_nth_set(230, 1);
        else
            pad->fail_nth_get(230, 1);
    }
    // A failed request stops before the reply read; a failed reply shows that the request went
    // out.
    void expect_failure_trail() {
        EXPECT_EQ(steps(*pad), GetParam().steps);
        EXPECT_EQ(warnings(), (std::vector<std::string>{GetParam().line}));
    }
};

TEST_P(GenIIQueryFailure, HardwareConfigurationGivesMinusOne) {
    EXPECT_EQ(morvane_genII_query_hardware_configuration(device), -1);
    expect_failure_trail();
}

// A nonzero tuning byte is set first, so an all-zero record can only come from the failure path.
TEST_P(GenIIQueryFailure, TuningStatusGivesTheZeroRecord) {
    morvane::sim::set_tuning_byte(*pad, 0x0B, 9);
    const morvane_hid_feature_tuning_status status = morvane_genII_get_tuning_status(device);
    // Member by member: padding bytes need not survive the copy.
    EXPECT_EQ(status.report_id, 0);
    EXPECT_EQ(status.command_id, 0);
    EXPECT_EQ(status.tuning_mode, 0);
    EXPECT_EQ(status.tuning_aborted, 0);
    EXPECT_EQ(status.tuning_state, 0);
    EXPECT_EQ(status.gain_setting, 0);
    expect_failure_trail();
}

TEST_P(GenIIQueryFailure, GuidGivesTheZeroRecord) {
    const morvane_hid_feature_guid guid = morvane_genII_get_hardware_GUID(device);
    EXPECT_EQ(guid.report_id, 0);
    // All 16 GUID bytes are zero.
    EXPECT_EQ(std::count(std::begin(guid.guid), std::end(guid.guid), 0), 16);
    expect_failure_trail();
}

// Each query test runs twice: once with the request failing and once with the reply read failing.
INSTANTIATE_TEST_SUITE_P(
    Failures, GenIIQueryFailure,
    ::testing::Values(QueryFailure{"RequestFails",
                                   true,
                                   "Unable to set report: Injected failure of report 230",
                                   {"set 230 failed"}},
                      QueryFailure{"ReplyFails",
                                   false,
                                   "Unable to get report: Injected failure of report 230",
                                   {"set 230", "get 230 failed"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Report 230 counts any nonzero driver answer as success.
TEST_F(GenIIMaintenance, ANonzeroDriverAnswerOtherThanOneIsSuccess) {
    // Unlike reports 25 and 29, a driver answer of 2 counts as success here, both for writes and
    // for the queries that read a reply.
    DriverAnswering answering(device, 2);
    EXPECT_EQ(morvane_genII_tune(device), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_genII_set_device_pid(device, 0x0202), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_genII_set_hardware_GUID(device, guid_record(kNewGuid)), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_genII_query_hardware_configuration(device),
              morvane::sim::kSimHardwareConfiguration);
    // The tune above took effect, so the status shows mode 1.
    EXPECT_EQ(morvane_genII_get_tuning_status(device).tuning_mode, 1);
    EXPECT_EQ(std::memcmp(morvane_genII_get_hardware_GUID(device).guid, kNewGuid.data(), 16), 0);
    // The PID command logs its attempt even when it succeeds; nothing else warns.
    EXPECT_TRUE(warnings().size() == 1u);  // only the PID attempt
}

}  // namespace
