// The identity getters against the simulated pad: each record decoded from
// what the pad answers, the serial-number clean-up and failed reads.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "config/record_compare.h"
#include "morvane/morvane-identity.h"
#include "sim/sim_identity.h"
#include "support/sim_fixture.h"

namespace {

using morvane::sim::Direction;

// Tests here use the pad, device and log members that SimFixture supplies. gets() reduces the
// pad's recorded traffic to the report ids that were read, in the order they were read.
class IdentityReports : public morvane::sim::SimFixture {
  protected:
    // The gets of the pad's log, in order, without status polls.
    std::vector<uint8_t> gets() const {
        std::vector<uint8_t> ids;
        // Each entry pairs a direction with a report id, and only the gets are kept. This lets a
        // test compare the exact order of reads, for example {22, 23, 16} when three getters are
        // called in turn.
        for (const auto &[direction, id] : pad->sequence(true))
            if (direction == Direction::Get)
                ids.push_back(id);
        return ids;
    }
};

// Both forms of every identity getter: the by-value record and the one
// written through the pointer are the same bytes, each read once with the
// report's full length.
struct BothForms {
    // Printed by PrintTo and used as the generated test-name suffix, so it must be a valid
    // identifier with no spaces.
    const char *name;
    // The report id the pad should see read, counted after both forms have run.
    uint8_t id;
    // The byte length expected on the last get of that id, for example 2049 for the
    // error-correction table.
    size_t length;
    // Reads the record both ways; true when the bytes are equal.
    bool (*same)(morvane_device *device);
};

// One instantiation per record type. The two getters are template arguments, so every BothForms
// entry can hold a plain function pointer with a single signature.
template <class Record, Record (*get)(morvane_device *),
          void (*get_ref)(morvane_device *, Record *)>
bool same_both_ways(morvane_device *device) {
    // The by-value read runs first and the pointer read second, which gives the two gets that the
    // test counts.
    const Record by_value = get(device);
    Record by_ref;
    // The target is filled with 0xA5 first. Any byte the pointer form leaves unwritten keeps that
    // pattern and shows up as a mismatch, instead of happening to equal the by-value record.
    std::memset(&by_ref, 0xA5, sizeof by_ref);
    get_ref(device, &by_ref);
    return morvane::testing_support::same_record(by_ref, by_value);
}

// gtest finds this through argument-dependent lookup in this namespace, so failure messages show
// the getter's name rather than raw bytes.
void PrintTo(const BothForms &c, std::ostream *os) {
    *os << c.name;
}

class IdentityBothForms : public IdentityReports,
                          public ::testing::WithParamInterface<BothForms> {};

TEST_P(IdentityBothForms, ByValueAndByPointerGiveTheSameRecord) {
    const BothForms &c = GetParam();
    EXPECT_TRUE(c.same(device));
    // Two gets, because same_both_ways calls each form exactly once.
    EXPECT_EQ(pad->count(Direction::Get, c.id), 2u);
    // The latest get of that id must ask for the full report length listed in the table below.
    EXPECT_EQ(pad->last(Direction::Get, c.id)->length, c.length);
}

// The lambda makes each name the test suffix, for example
// Getters/IdentityBothForms.ByValueAndByPointerGiveTheSameRecord/Version.
INSTANTIATE_TEST_SUITE_P(
    Getters, IdentityBothForms,
    ::testing::Values(
        BothForms{"DisplayInfo", 100, 10,
                  same_both_ways<morvane_hid_feature_display_info, morvane_get_display_info,
                                 morvane_get_display_info_ref>},
        BothForms{"Capabilities", 11, 65,
                  same_both_ways<morvane_hid_capabilities, morvane_get_capabilities,
                                 morvane_get_capabilities_ref>},
        BothForms{"Version", 22, 9,
                  same_both_ways<morvane_hid_feature_version, morvane_get_version,
                                 morvane_get_version_ref>},
        BothForms{"CoordinateRange", 23, 9,
                  same_both_ways<morvane_hid_feature_coordinate_range, morvane_get_coordinate_range,
                                 morvane_get_coordinate_range_ref>},
        BothForms{"ContactCountMaximum", 16, 2,
                  same_both_ways<morvane_hid_feature_contact_count_maximum,
                                 morvane_get_contact_count_maximum,
                                 morvane_get_contact_count_maximum_ref>},
        BothForms{"SerialNumber", 27, 35,
                  same_both_ways<morvane_hid_feature_serial_number, morvane_get_serial_number,
                                 morvane_get_serial_number_ref>},
        BothForms{"ErrorCorrectionTable", 26, 2049,
                  same_both_ways<morvane_hid_feature_error_correction_table,
                                 morvane_get_error_correction_table,
                                 morvane_get_error_correction_table_ref>}),
    [](const ::testing::TestParamInfo<BothForms> &info) { return info.param.name; });

// The expected values are what the simulated pad answers for report 100. The gets() check at the
// end also proves that the getter reads no other report.
TEST_F(IdentityReports, DisplayInfoFollowsThePad) {
    morvane_hid_feature_display_info info = morvane_get_display_info(device);
    EXPECT_EQ(info.report_id, 100);
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.color_depth, 1);
    EXPECT_EQ(info.text_width, 40);
    EXPECT_EQ(info.text_height, 8);
    EXPECT_EQ(info.region_count, 3);
    EXPECT_EQ(info.max_caption_length, 20);
    EXPECT_EQ(gets(), (std::vector<uint8_t>{100}));
}

// The display size 240 by 64 matches the display info. The digitizer size 4800 by 1280 gives
// coordinate_xmax 4799 and calibration_ymax 1279, each one below its size.
TEST_F(IdentityReports, CapabilitiesFollowThePad) {
    morvane_hid_capabilities caps = morvane_get_capabilities(device);
    EXPECT_EQ(caps.report_id, 11);
    EXPECT_EQ(caps.supported_reports, 0x00FF);
    EXPECT_EQ(caps.coordinate_modes, 3);
    EXPECT_EQ(caps.display_id, MORVANE_DISPLAY_TYPE_240X64_1X5_BLACKWHITE);
    EXPECT_EQ(caps.display_width, 240);
    EXPECT_EQ(caps.display_height, 64);
    EXPECT_EQ(caps.digitizer_width, 4800);
    EXPECT_EQ(caps.digitizer_height, 1280);
    EXPECT_EQ(caps.coordinate_xmax, 4799);
    EXPECT_EQ(caps.calibration_ymax, 1279);
    EXPECT_EQ(caps.mag_reader_id, MORVANE_CARDREADER_NONE);
    EXPECT_EQ(caps.supports_screens_resources, 1);
}

// Three getters in a row. The final gets() check pins both the number of reads and their order.
TEST_F(IdentityReports, VersionCoordinateRangeAndContactCountFollowThePad) {
    morvane_hid_feature_version version = morvane_get_version(device);
    EXPECT_EQ(version.report_id, 22);
    EXPECT_EQ(version.kernel_version[0], 1);
    EXPECT_EQ(version.kernel_version[1], 4);
    EXPECT_EQ(version.kernel_version[2], 2);
    EXPECT_EQ(version.firmware_version[2], 87);
    EXPECT_EQ(version.asic_signature, 0x5a10);

    morvane_hid_feature_coordinate_range range = morvane_get_coordinate_range(device);
    EXPECT_EQ(range.report_id, 23);
    EXPECT_EQ(range.x_min, 0);
    EXPECT_EQ(range.x_max, 4799);
    EXPECT_EQ(range.y_min, 0);
    EXPECT_EQ(range.y_max, 1279);

    morvane_hid_feature_contact_count_maximum count = morvane_get_contact_count_maximum(device);
    EXPECT_EQ(count.report_id, 16);
    EXPECT_EQ(count.contact_count_max, 1);

    EXPECT_EQ(gets(), (std::vector<uint8_t>{22, 23, 16}));
}

// The text must equal the simulator's stored constant, and both write keys come back as zero.
TEST_F(IdentityReports, SerialNumberReadsTheStoredText) {
    morvane_hid_feature_serial_number serial = morvane_get_serial_number(device);
    EXPECT_EQ(serial.report_id, 27);
    EXPECT_STREQ(serial.serial_number, std::string(morvane::sim::kSimSerialNumber).c_str());
    EXPECT_EQ(serial.write_key_1, 0);
    EXPECT_EQ(serial.write_key_2, 0);
}

// Each case writes 32 raw bytes into the pad's serial field and checks the text the getter builds
// from them.
TEST_F(IdentityReports, SerialNumberCleanUp) {
    struct Case {
        const char *name;
        std::vector<uint8_t> field;
        std::string expected;
    };
    // full cycles A to Z, so its 32 bytes contain neither a zero nor 0xFF. The getter keeps only
    // the first 31, leaving byte 31 for the terminator.
    std::vector<uint8_t> full(32, 'A');
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>('A' + i % 26);
    // Every byte after MV1 is 0xFF. The text ends at the first 0xFF, even though the printable X
    // follows it.
    std::vector<uint8_t> partly_erased = {'M', 'V', '1', 0xFF, 'X'};
    partly_erased.resize(32, 0xFF);
    const Case cases[] = {
        {"erased", std::vector<uint8_t>(32, 0xFF), ""},
        {"32 characters", full, std::string(full.begin(), full.begin() + 31)},
        {"erased tail", partly_erased, "MV1"},
        {"empty", std::vector<uint8_t>(32, 0), ""},
    };
    for (const Case &c : cases) {
        morvane::sim::set_serial_field(*pad, c.field);
        morvane_hid_feature_serial_number serial = morvane_get_serial_number(device);
        EXPECT_EQ(serial.report_id, 27) << c.name;
        EXPECT_EQ(std::string(serial.serial_number), c.expected) << c.name;
        // In every case byte 31 is the terminator, so serial_number stays a C string of at most 31
        // characters.
        EXPECT_EQ(serial.serial_number[31], '\0') << c.name;
    }
}

// The simulator's own erase helper must give the same empty text as the all-0xFF case above.
TEST_F(IdentityReports, ErasedSerialHelperReadsEmpty) {
    morvane::sim::erase_serial(*pad);
    EXPECT_STREQ(morvane_get_serial_number(device).serial_number, "");
}

TEST_F(IdentityReports, FailedReadGivesTheZeroRecordAndLogsTheReason) {
    // Makes the pad fail a get of report 11, which the capabilities getter reads.
    pad->fail_nth_get(11, 1);
    morvane_hid_capabilities caps = morvane_get_capabilities(device);
    const morvane_hid_capabilities zero{};
    // A failed read returns the zero record. memcmp checks every byte, not only the named fields.
    EXPECT_EQ(std::memcmp(&caps, &zero, sizeof caps), 0);
    const std::vector<std::string> warnings = log.messages(MORVANE_DEBUG_LEVEL_WARNING);
    // Exactly one warning and one log line in total, written from morvane_get_capabilities. The
    // warning text ends with the current last error.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string("Unable to get report: ") + morvane_get_last_error());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].function, "morvane_get_capabilities");

    pad->fail_nth_get(27, 1);
    morvane_hid_feature_serial_number serial{};
    // The pointer form overwrites the caller's record on failure too: report_id is set to 99
    // beforehand and must end up as zero.
    serial.report_id = 99;
    morvane_get_serial_number_ref(device, &serial);
    const morvane_hid_feature_serial_number zero_serial{};
    EXPECT_EQ(std::memcmp(&serial, &zero_serial, sizeof serial), 0);
}

TEST_F(IdentityReports, ErrorCorrectionTableWaitsThenReads) {
    morvane_hid_feature_error_correction_table table = morvane_get_error_correction_table(device);
    EXPECT_EQ(table.report_id, 26);
    // The expected table depends on the pad profile's path.
    const auto expected = morvane::sim::known_error_correction_data(pad->profile().path);
    EXPECT_EQ(std::memcmp(table.data, expected.data(), expected.size()), 0);
    // One status poll, then the table.
    const auto sequence = pad->sequence(false);
    // Exactly two entries, so any extra poll or retry of the read would fail this check.
    ASSERT_EQ(sequence.size(), 2u);
    EXPECT_EQ(sequence[0], std::make_pair(Direction::Get, uint8_t{13}));
    EXPECT_EQ(sequence[1], std::make_pair(Direction::Get, uint8_t{26}));
}

TEST_F(IdentityReports, ErrorCorrectionTableInterlockTimeOutReadsNothing) {
    // With the interlock scripted this way, the getter polls the status 100 times and never reads
    // report 26. It returns a record whose report_id is 0 and reports through the last error
    // rather than the "Unable to get report" log line.
    pad->script_interlock(morvane::sim::kReportBuffer, -1);
    morvane_hid_feature_error_correction_table table = morvane_get_error_correction_table(device);
    EXPECT_EQ(table.report_id, 0);
    EXPECT_EQ(pad->count(Direction::Get, 26), 0u);
    EXPECT_EQ(pad->status_reads(), 100);
    EXPECT_FALSE(log.contains("Unable to get report"));
    // rfind with position 0 matches only at the start, so this is a prefix check on the last
    // error.
    EXPECT_EQ(
        std::string(morvane_get_last_error()).rfind("Problem waiting for firmware interlock", 0),
        0u);
}

TEST_F(IdentityReports, ErrorCorrectionTableFailedReadLogsTheReason) {
    // Here the wait succeeds but the read of report 26 fails. Unlike the time-out, this failure
    // does reach the log.
    pad->fail_nth_get(26, 1);
    morvane_hid_feature_error_correction_table table = morvane_get_error_correction_table(device);
    EXPECT_EQ(table.report_id, 0);
    EXPECT_TRUE(log.contains("Unable to get report: "));
}

}  // namespace
