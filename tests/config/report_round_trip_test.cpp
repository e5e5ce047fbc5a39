// Every writable report of the operating configuration, pen, touch,
// calibration-data and sensing-chip families, through the simulated pad:
// the record written, the bytes the pad received and the record read back.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/record_compare.h"
#include "morvane/morvane-calibration.h"
#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_layout.h"
#include "support/byte_helpers.h"
#include "support/sim_fixture.h"

namespace {

using namespace morvane;
using sim::Direction;

// One writable report: the call that writes it, the exact bytes the pad must hold as the last set
// of that id, and an optional read-back check.
struct RoundTrip {
    std::string name;
    uint8_t id;
    std::function<morvane_error_code(morvane_device *)> write;
    // Whole report as the pad received it, report id byte first.
    std::vector<uint8_t> received;
    // Checks the record read back; empty for write-only reports.
    std::function<void(morvane_device *)> read_back;
};

// Prints the case name only, so failures name the report instead of dumping std::function members.
void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

using testing_support::expect_same_record;
using testing_support::zero_filled;

// `expected` is the whole record read back (built with zero_filled, its
// report id included), compared byte by byte.
template <class Record>
RoundTrip trip(std::string name, uint8_t id, Record written,
               morvane_error_code (*set)(morvane_device *, Record), std::vector<uint8_t> received,
               Record (*get)(morvane_device *), Record expected) {
    // Both lambdas capture their records by value, so each case owns what it writes and expects
    // independently of the builder's locals.
    return RoundTrip{std::move(name), id,
                     [set, written](morvane_device *device) { return set(device, written); },
                     std::move(received),
                     [get, expected](morvane_device *device) {
                         // The getter runs after the setter, so the value read back is the one the
                         // pad stored from this write.
                         const Record back = get(device);
                         expect_same_record(back, expected);
                     }};
}

// Same as trip without a read back; the empty read_back makes the test skip that step.
template <class Record>
RoundTrip write_only(std::string name, uint8_t id, Record written,
                     morvane_error_code (*set)(morvane_device *, Record),
                     std::vector<uint8_t> received) {
    // Passing nullptr leaves read_back empty, which the test checks before calling it.
    return RoundTrip{std::move(name), id,
                     [set, written](morvane_device *device) { return set(device, written); },
                     std::move(received), nullptr};
}

// Every member is set, reserved bits and the two-byte samples included, so a layout that drops or
// misplaces any of them changes the bytes or the record read back.
void fill_general(morvane_hid_feature_general_parameters &r, uint8_t lock_number,
                  uint8_t reserved) {
    r.xy_output_enable = 1;
    r.adc_output_enable = 0;
    r.map_coordinates = 1;
    r.channel_lock_enable = 1;
    r.channel_lock_number = lock_number;
    r.reserved = reserved;
    r.corner_lower_left = 3;
    r.corner_upper_left = 2;
    r.corner_lower_right = 1;
    r.corner_upper_right = 0;
    r.samples = 0x1234;
    r.filter_frequency = 0x56;
}

// Written records keep report id 0 and expected ones pass 41, since the getter puts in the id
// itself.
morvane_hid_feature_general_parameters general(uint8_t lock_number, uint8_t reserved,
                                               uint8_t report_id = 0) {
    return zero_filled<morvane_hid_feature_general_parameters>([&](auto &r) {
        r.report_id = report_id;
        fill_general(r, lock_number, reserved);
    });
}

// save and load are given as separate values so cases can pass nonzero flags other than 1 and see
// how they read back.
morvane_hid_feature_peripheral_configuration peripheral(uint8_t save, uint8_t load,
                                                        uint8_t report_id = 0) {
    return zero_filled<morvane_hid_feature_peripheral_configuration>([&](auto &r) {
        r.report_id = report_id;
        r.mag_card_output = static_cast<morvane_mag_card_output>(13);
        uint8_t *reserved = &r.reserved1;
        // Fills 0x30 to 0x3D, the same fourteen values peripheral_bytes puts after the mode byte.
        for (int i = 0; i < 14; ++i) reserved[i] = static_cast<uint8_t>(0x30 + i);
        r.save_as_default = save;
        r.load_factory_settings = load;
    });
}

// Report 92 as sent: id, mode byte 13, the fourteen reserved bytes, then one flag byte; the cases
// pass 129 for both flags set and 128 for load only, so load is bit 7 and save bit 0.
std::vector<uint8_t> peripheral_bytes(uint8_t flags) {
    std::vector<uint8_t> bytes{92, 13};
    for (int i = 0; i < 14; ++i) bytes.push_back(static_cast<uint8_t>(0x30 + i));
    bytes.push_back(flags);
    return bytes;
}

// Defaults are the written record; the expected one passes 131 and 1, since an is_calibrated of 9
// reads back as 1.
morvane_hid_feature_calibration_data calibration_data(uint8_t report_id = 0,
                                                      uint8_t is_calibrated = 9) {
    return zero_filled<morvane_hid_feature_calibration_data>([&](auto &r) {
        r.report_id = report_id;
        r.calibration_type = 3;
        r.is_calibrated = is_calibrated;
        r.rotation_scale = 1000;
        r.local_multiplier_scale = 2000;
        r.host_multiplier_scale = 3000;
        r.rotation_sin_scaled = -2;
        // -32768 is the 16-bit minimum and goes out as 00 80.
        r.rotation_cos_scaled = -32768;
        r.local_width_calibrated = 800;
        r.local_height_calibrated = 480;
        // -100000 is 0xFFFE7960 in 32 bits and goes out as 60 79 FE FF.
        r.local_x_multiplier_scaled = -100000;
        r.local_x_offset = -1;
        r.local_y_multiplier_scaled = 65536;
        r.local_y_offset = 5;
        // The 32-bit extremes: 2147483647 goes out as FF FF FF 7F and -2147483648 as 00 00 00 80,
        // each coming back unchanged.
        r.host_x_multiplier_scaled = 2147483647L;
        r.host_x_offset = -2147483648L;
        r.host_y_multiplier_scaled = 7;
        r.host_y_offset = -7;
    });
}

// The expected record read back, zero-filled so its padding compares as zero.
morvane_hid_feature_power_state power_state(uint8_t report_id, morvane_asic_power_state state) {
    return zero_filled<morvane_hid_feature_power_state>([&](auto &r) {
        r.report_id = report_id;
        r.power_state = state;
    });
}

// Builder for expected output-configuration records, with the flags as they read back.
morvane_hid_feature_output_parameters output(uint8_t report_id, unsigned long output_report,
                                             morvane_output_mode mode,
                                             morvane_compression_mode compression, uint16_t packets,
                                             uint8_t save, uint8_t load) {
    return zero_filled<morvane_hid_feature_output_parameters>([&](auto &r) {
        r.report_id = report_id;
        r.output_report = output_report;
        r.output_mode = mode;
        r.compression = compression;
        r.packets_per_second = packets;
        r.save_as_default = save;
        r.load_factory_settings = load;
    });
}

// Multi-byte members go out low byte first: proximity 1000 is E8 03 and interrupt_rate 250 is FA
// 00.
morvane_hid_feature_pen_parameters pen(uint8_t report_id) {
    return zero_filled<morvane_hid_feature_pen_parameters>([&](auto &r) {
        r.report_id = report_id;
        r.proximity = 1000;
        r.auto_pen_threshold = 2000;
        r.auto_touch_threshold = 3000;
        r.adc_average = 4;
        r.coordinate_average = 5;
        r.offset_interval = 600;
        r.debounce_pre_down = 7;
        r.debounce_post_down = 8;
        r.debounce_pre_up = 9;
        r.debounce_post_up = 10;
        r.error_correction_enable = 1;
        r.reserved_1 = 5;
        r.offset_correction_enable = 1;
        r.reserved_2 = 0;
        r.tip_inverted = 1;
        r.reserved_3 = 1;
        r.interrupt_rate = 250;
    });
}

// Negative slopes check signed encoding: slope_down -100 goes out as 9C FF and slope_liftoff -2 as
// FE FF.
morvane_hid_feature_touch_parameters touch(uint8_t report_id) {
    return zero_filled<morvane_hid_feature_touch_parameters>([&](auto &r) {
        r.report_id = report_id;
        r.adc_average = 3;
        r.coordinate_average = 4;
        r.slope_down = -100;
        r.slope_liftoff = -2;
        r.slope_minimum = 9;
        r.pressure_single = 500;
        r.pressure_multiple = 600;
        r.gain = 7;
        r.error_correction_enable = 1;
        r.reserved = 100;
        r.scale_x = 1024;
        r.offset_x = -5;
        r.scale_y = 2048;
        r.offset_y = 5;
    });
}

// Gathers every case in order; names must be unique since they become test names.
std::vector<RoundTrip> cases() {
    std::vector<RoundTrip> all;
    // The written record carries report id 99, yet the pad receives 21: the setter puts in its own
    // report id.
    all.push_back(trip("PowerState", 21,
                       morvane_hid_feature_power_state{99, MORVANE_ASIC_POWER_STATE_STANDBY},
                       morvane_set_power_state, {21, 2}, morvane_get_power_state,
                       power_state(21, MORVANE_ASIC_POWER_STATE_STANDBY)));
    // Records of bytes only have no padding: their aggregates are whole.
    all.push_back(trip("DeviceConfigure", 15, morvane_hid_feature_device_configure{0, 3, 7},
                       morvane_set_device_configure, {15, 3, 7}, morvane_get_device_configure,
                       morvane_hid_feature_device_configure{15, 3, 7}));
    // Four plain bytes: the caller's id 0 is replaced by 20 and the rest go out and read back
    // unchanged.
    all.push_back(
        trip("FrequencyAmplitude", 20, morvane_hid_feature_frequency_amplitude{0, 100, 200, 50},
             morvane_set_frequency_amplitude, {20, 100, 200, 50}, morvane_get_frequency_amplitude,
             morvane_hid_feature_frequency_amplitude{20, 100, 200, 50}));
    // Byte 1: xy 1, adc 0, map 1, lock 1, lock number 5 in bits 4-6,
    // reserved 1 in bit 7; byte 2: corners 3, 2, 1, 0 from bit 0 up.
    all.push_back(trip("GeneralParameters", 41, general(5, 1), morvane_set_general_parameters,
                       {41, 0xDD, 0x1B, 0x34, 0x12, 0x56}, morvane_get_general_parameters,
                       general(5, 1, 41)));
    // A channel number of 9 keeps to its three bits.
    all.push_back(trip("GeneralParametersChannelNumberMasked", 41, general(9, 0),
                       morvane_set_general_parameters, {41, 0x1D, 0x1B, 0x34, 0x12, 0x56},
                       morvane_get_general_parameters, general(1, 0, 41)));
    // The 32-bit output_report comes back sign-extended into the unsigned
    // long (64 bits on x86-64, 32 on i386); both flags go out as 129.
    all.push_back(
        trip("OutputConfiguration", 91,
             morvane_hid_feature_output_parameters{0, 0x80000001UL, TRANSMIT_ON_HOST_COMMAND,
                                                   MORVANE_OUTPUT_COMPRESSED_HIRES, 500, 2, 3},
             morvane_set_output_configuration, {91, 0x01, 0x00, 0x00, 0x80, 2, 3, 0xF4, 0x01, 129},
             morvane_get_output_configuration,
             output(91, test_support::sign_extended(0x80000001u), TRANSMIT_ON_HOST_COMMAND,
                    MORVANE_OUTPUT_COMPRESSED_HIRES, 500, 1, 1)));
    // save 1 and load 0 go out as a last byte of 1 and read back as 1 and 0; in the case above, 2
    // and 3 went out as 129 and read back as 1 and 1, so any nonzero flag counts as set.
    all.push_back(trip("OutputConfigurationSaveOnly", 91,
                       morvane_hid_feature_output_parameters{
                           0, 0x1F, REAL_TIME, MORVANE_OUTPUT_UNCOMPRESSED_LORES, 0, 1, 0},
                       morvane_set_output_configuration, {91, 0x1F, 0, 0, 0, 0, 0, 0, 0, 1},
                       morvane_get_output_configuration,
                       output(91, 0x1F, REAL_TIME, MORVANE_OUTPUT_UNCOMPRESSED_LORES, 0, 1, 0)));
    // Flags 2 and 3 give the byte 129 and read back as 1 and 1.
    all.push_back(trip("PeripheralConfiguration", 92, peripheral(2, 3),
                       morvane_set_peripheral_configuration, peripheral_bytes(129),
                       morvane_get_peripheral_configuration, peripheral(1, 1, 92)));
    // Load alone gives 128 and reads back as 0 and 1.
    all.push_back(trip("PeripheralConfigurationLoadOnly", 92, peripheral(0, 1),
                       morvane_set_peripheral_configuration, peripheral_bytes(128),
                       morvane_get_peripheral_configuration, peripheral(0, 1, 92)));
    // Seven byte members go out in order unchanged, the caller's id 0 replaced by 102.
    all.push_back(trip(
        "DisplaySettings", 102, morvane_hid_feature_display_settings{0, 10, 20, 255, 128, 0, 200},
        morvane_set_display_settings, {102, 10, 20, 255, 128, 0, 200}, morvane_get_display_settings,
        morvane_hid_feature_display_settings{102, 10, 20, 255, 128, 0, 200}));
    // Byte 15: error correction 1, reserved_1 5, offset correction 1,
    // reserved_2 0, tip inverted 1, reserved_3 1 = 0xDB.
    all.push_back(trip(
        "PenParameters", 50, pen(0), morvane_set_pen_parameters,
        {50, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 4, 5, 0x58, 0x02, 7, 8, 9, 10, 0xDB, 0xFA, 0x00},
        morvane_get_pen_parameters, pen(50)));
    // Touch offset -5 goes out as FB FF and comes back as -5.
    all.push_back(trip("TouchParameters", 60, touch(0), morvane_set_touch_parameters,
                       {60,   3, 4,    0x9C, 0xFF, 0xFE, 0xFF, 9,    0xF4, 0x01, 0x58,
                        0x02, 7, 0xC9, 0x00, 0x04, 0xFB, 0xFF, 0x00, 0x08, 0x05, 0x00},
                       morvane_get_touch_parameters, touch(60)));
    // The longs go out as their low 32 bits and come back sign-extended.
    {
        // is_calibrated is written as 9 but reads back as 1; every other member returns as
        // written.
        const auto expected = calibration_data(131, 1);
        all.push_back(
            trip("CalibrationData", 131, calibration_data(), morvane_set_calibration_data,
                 {131,  3,    1,    0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 0xFE, 0xFF, 0x00, 0x80,
                  0x20, 0x03, 0xE0, 0x01, 0x60, 0x79, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                  0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00,
                  0x00, 0x80, 0x07, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0xFF},
                 morvane_get_calibration_data, expected));
    }
    // The startup mode is a bare enumeration; MORVANE_ACQMODE_COMMAND goes out as the single byte
    // 3 after id 28.
    all.push_back(write_only("StartupMode", layouts::kStartupModeReport, MORVANE_ACQMODE_COMMAND,
                             morvane_set_startup_mode, {28, 3}));
    // Both AsicReset cases fit the second member in bit 0 and the third shifted up one bit: 1 |
    // 0x45 << 1 = 0x8B.
    all.push_back(write_only("AsicReset", 42, morvane_hid_feature_asic_reset{0, 1, 0x45},
                             morvane_set_asic_reset, {42, 0x8B}));
    // 0xC1 << 1 is 0x182, of which only the low eight bits, 0x82, are sent.
    all.push_back(write_only("AsicResetReservedMasked", 42,
                             morvane_hid_feature_asic_reset{0, 0, 0xC1}, morvane_set_asic_reset,
                             {42, 0x82}));
    // The register file answers a read from the register last written.
    {
        // Built as write-only, then given its own read check because the record read back has a
        // different type from the one written.
        RoundTrip c =
            write_only("AsicRegister", 44, morvane_hid_feature_register_set{0, 0x20, 0xAB},
                       morvane_set_asic_register, {44, 0x20, 0xAB});
        c.read_back = [](morvane_device *device) {
            const auto back = morvane_get_asic_register(device);
            // The read answers as report 43, not the 44 that was written.
            EXPECT_EQ(back.report_id, 43);
            // The value written, 0xAB, is the first of the eight info bytes and the other seven
            // are zero.
            const uint8_t expected[8] = {0xAB, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(back.register_info, expected, 8));
        };
        all.push_back(std::move(c));
    }
    return all;
}

// Each instance runs against the simulated pad with one RoundTrip as its parameter.
class ReportRoundTrip : public sim::SimFixture, public testing::WithParamInterface<RoundTrip> {};

TEST_P(ReportRoundTrip, PadReceivesTheBytesAndTheRecordReadsBack) {
    const RoundTrip &c = GetParam();
    // ASSERT stops the case here, so a failed write does not go on to inspect a report the pad
    // never got.
    ASSERT_EQ(c.write(device), MORVANE_CODE_SUCCESS);
    // The last set of this id only; an empty optional means the setter sent nothing under it.
    const auto sent = pad->last(Direction::Set, c.id);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->bytes, c.received);
    // Write-only reports have no read_back and skip this step.
    if (c.read_back)
        c.read_back(device);
    // None of these waits for an interlock.
    EXPECT_EQ(pad->count(Direction::Get, 13), 0u);
    // No sleeps either, so no case waited between steps.
    EXPECT_EQ(sleeps(), 0);
}

// Test names come from the case names, e.g.
// WritableReports/ReportRoundTrip.PadReceivesTheBytesAndTheRecordReadsBack/PowerState.
INSTANTIATE_TEST_SUITE_P(WritableReports, ReportRoundTrip, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             return info.param.name;
                         });

// Three setters log their exit before their report goes out: their leaving
// line comes ahead of the raw write's entry line, once.
struct ExitFirst {
    std::string name;
    // The setter's name as it appears in the function field of its log lines.
    std::string function;
    std::function<morvane_error_code(morvane_device *)> write;
};

void PrintTo(const ExitFirst &c, std::ostream *os) {
    *os << c.name;
}

// Each instance runs against the simulated pad with one ExitFirst as its parameter.
class SetterExitsBeforeTheWrite : public sim::SimFixture,
                                  public testing::WithParamInterface<ExitFirst> {};

TEST_P(SetterExitsBeforeTheWrite, LeavingLinePrecedesTheRawWrite) {
    const ExitFirst &c = GetParam();
    // FINEST logging is needed for the entering and leaving lines to be recorded.
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    ASSERT_EQ(c.write(device), MORVANE_CODE_SUCCESS);
    const std::vector<sim::LogLine> lines = log.lines();
    // Keeps only the setter's lines and the raw write's lines, each as "function: message", in log
    // order.
    std::vector<std::string> trace;
    for (const sim::LogLine &line : lines)
        if (line.function == c.function || line.function == "morvane_hid_set_feature_report")
            trace.push_back(line.function + ": " + line.message);
    // Exact equality checks the order and that each line appears only once.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         c.function + ": ==> Entering Function",
                         c.function + ": <== Leaving Function",
                         "morvane_hid_set_feature_report: ==> Entering Function",
                         "morvane_hid_set_feature_report: <== Leaving Function",
                     }));
}

// Test names come from the case names, e.g.
// ExitFirstSetters/SetterExitsBeforeTheWrite.LeavingLinePrecedesTheRawWrite/CalibrationData.
INSTANTIATE_TEST_SUITE_P(
    ExitFirstSetters, SetterExitsBeforeTheWrite,
    testing::Values(ExitFirst{"OutputConfiguration", "morvane_set_output_configuration",
                              [](morvane_device *d) {
                                  return morvane_set_output_configuration(
                                      d, morvane_hid_feature_output_parameters{
                                             0, 1, REAL_TIME, MORVANE_OUTPUT_COMPRESSED_LORES, 100,
                                             0, 0});
                              }},
                    ExitFirst{"PeripheralConfiguration", "morvane_set_peripheral_configuration",
                              [](morvane_device *d) {
                                  // Value-initialised, so every member but the one set next is
                                  // zero.
                                  morvane_hid_feature_peripheral_configuration r{};
                                  r.mag_card_output = MORVANE_MAG_CARD_KEYBOARD;
                                  return morvane_set_peripheral_configuration(d, r);
                              }},
                    ExitFirst{"CalibrationData", "morvane_set_calibration_data",
                              [](morvane_device *d) {
                                  // Only calibration_type is set; the rest stay zero.
                                  morvane_hid_feature_calibration_data r{};
                                  r.calibration_type = 1;
                                  return morvane_set_calibration_data(d, r);
                              }}),
    [](const testing::TestParamInfo<ExitFirst> &info) { return info.param.name; });

}  // namespace
