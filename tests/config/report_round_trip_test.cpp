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
#include "support/sim_fixture.h"

namespace {

using namespace morvane;
using sim::Direction;

struct RoundTrip {
    std::string name;
    uint8_t id;
    std::function<morvane_error_code(morvane_device *)> write;
    std::vector<uint8_t> received;
    // Checks the record read back; empty for write-only reports.
    std::function<void(morvane_device *)> read_back;
};

void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

using testing_support::expect_same_fields;

template <class Record>
RoundTrip trip(std::string name, const report::Layout &read_layout, Record written,
               morvane_error_code (*set)(morvane_device *, Record), std::vector<uint8_t> received,
               Record (*get)(morvane_device *), Record expected) {
    expected.report_id = read_layout.report_id;
    return RoundTrip{std::move(name), read_layout.report_id,
                     [set, written](morvane_device *device) { return set(device, written); },
                     std::move(received),
                     [&read_layout, get, expected](morvane_device *device) {
                         const Record back = get(device);
                         expect_same_fields(read_layout, &back, &expected);
                     }};
}

template <class Record>
RoundTrip write_only(std::string name, uint8_t id, Record written,
                     morvane_error_code (*set)(morvane_device *, Record),
                     std::vector<uint8_t> received) {
    return RoundTrip{std::move(name), id,
                     [set, written](morvane_device *device) { return set(device, written); },
                     std::move(received), nullptr};
}

morvane_hid_feature_general_parameters general(uint8_t lock_number, uint8_t reserved) {
    return {0, 1, 0, 1, 1, lock_number, reserved, 3, 2, 1, 0, 0x1234, 0x56};
}

morvane_hid_feature_peripheral_configuration peripheral(uint8_t save, uint8_t load) {
    morvane_hid_feature_peripheral_configuration r{};
    r.mag_card_output = static_cast<morvane_mag_card_output>(13);
    uint8_t *reserved = &r.reserved1;
    for (int i = 0; i < 14; ++i) reserved[i] = static_cast<uint8_t>(0x30 + i);
    r.save_as_default = save;
    r.load_factory_settings = load;
    return r;
}

std::vector<uint8_t> peripheral_bytes(uint8_t flags) {
    std::vector<uint8_t> bytes{92, 13};
    for (int i = 0; i < 14; ++i) bytes.push_back(static_cast<uint8_t>(0x30 + i));
    bytes.push_back(flags);
    return bytes;
}

morvane_hid_feature_calibration_data calibration_data() {
    return {0,   3,       9,  1000,  2000, 3000,        -2,           -32768, 800,
            480, -100000, -1, 65536, 5,    2147483647L, -2147483648L, 7,      -7};
}

std::vector<RoundTrip> cases() {
    std::vector<RoundTrip> all;
    all.push_back(trip("PowerState", layouts::power_state,
                       morvane_hid_feature_power_state{99, MORVANE_ASIC_POWER_STATE_STANDBY},
                       morvane_set_power_state, {21, 2}, morvane_get_power_state,
                       morvane_hid_feature_power_state{21, MORVANE_ASIC_POWER_STATE_STANDBY}));
    all.push_back(trip("DeviceConfigure", layouts::device_configure,
                       morvane_hid_feature_device_configure{0, 3, 7}, morvane_set_device_configure,
                       {15, 3, 7}, morvane_get_device_configure,
                       morvane_hid_feature_device_configure{15, 3, 7}));
    all.push_back(trip("FrequencyAmplitude", layouts::frequency_amplitude,
                       morvane_hid_feature_frequency_amplitude{0, 100, 200, 50},
                       morvane_set_frequency_amplitude, {20, 100, 200, 50},
                       morvane_get_frequency_amplitude,
                       morvane_hid_feature_frequency_amplitude{20, 100, 200, 50}));
    // Byte 1: xy 1, adc 0, map 1, lock 1, lock number 5 in bits 4-6,
    // reserved 1 in bit 7; byte 2: corners 3, 2, 1, 0 from bit 0 up.
    all.push_back(trip("GeneralParameters", layouts::general_parameters, general(5, 1),
                       morvane_set_general_parameters, {41, 0xDD, 0x1B, 0x34, 0x12, 0x56},
                       morvane_get_general_parameters, general(5, 1)));
    // A channel number of 9 keeps to its three bits.
    all.push_back(trip("GeneralParametersChannelNumberMasked", layouts::general_parameters,
                       general(9, 0), morvane_set_general_parameters,
                       {41, 0x1D, 0x1B, 0x34, 0x12, 0x56}, morvane_get_general_parameters,
                       general(1, 0)));
    // The 32-bit output_report comes back sign-extended into the 64-bit
    // unsigned long; both flags go out as 129.
    all.push_back(trip(
        "OutputConfiguration", layouts::output_configuration_read,
        morvane_hid_feature_output_parameters{0, 0x80000001UL, TRANSMIT_ON_HOST_COMMAND,
                                              MORVANE_OUTPUT_COMPRESSED_HIRES, 500, 2, 3},
        morvane_set_output_configuration, {91, 0x01, 0x00, 0x00, 0x80, 2, 3, 0xF4, 0x01, 129},
        morvane_get_output_configuration,
        morvane_hid_feature_output_parameters{91, 0xFFFFFFFF80000001UL, TRANSMIT_ON_HOST_COMMAND,
                                              MORVANE_OUTPUT_COMPRESSED_HIRES, 500, 1, 1}));
    all.push_back(trip("OutputConfigurationSaveOnly", layouts::output_configuration_read,
                       morvane_hid_feature_output_parameters{
                           0, 0x1F, REAL_TIME, MORVANE_OUTPUT_UNCOMPRESSED_LORES, 0, 1, 0},
                       morvane_set_output_configuration, {91, 0x1F, 0, 0, 0, 0, 0, 0, 0, 1},
                       morvane_get_output_configuration,
                       morvane_hid_feature_output_parameters{
                           91, 0x1F, REAL_TIME, MORVANE_OUTPUT_UNCOMPRESSED_LORES, 0, 1, 0}));
    all.push_back(trip("PeripheralConfiguration", layouts::peripheral_configuration,
                       peripheral(2, 3), morvane_set_peripheral_configuration,
                       peripheral_bytes(129), morvane_get_peripheral_configuration,
                       peripheral(1, 1)));
    all.push_back(trip("PeripheralConfigurationLoadOnly", layouts::peripheral_configuration,
                       peripheral(0, 1), morvane_set_peripheral_configuration,
                       peripheral_bytes(128), morvane_get_peripheral_configuration,
                       peripheral(0, 1)));
    all.push_back(trip("DisplaySettings", layouts::display_settings,
                       morvane_hid_feature_display_settings{0, 10, 20, 255, 128, 0, 200},
                       morvane_set_display_settings, {102, 10, 20, 255, 128, 0, 200},
                       morvane_get_display_settings,
                       morvane_hid_feature_display_settings{102, 10, 20, 255, 128, 0, 200}));
    // Byte 15: error correction 1, reserved_1 5, offset correction 1,
    // reserved_2 0, tip inverted 1, reserved_3 1 = 0xDB.
    all.push_back(trip(
        "PenParameters", layouts::pen_parameters,
        morvane_hid_feature_pen_parameters{0, 1000, 2000, 3000, 4, 5, 600, 7, 8, 9, 10, 1, 5, 1, 0,
                                           1, 1, 250},
        morvane_set_pen_parameters,
        {50, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 4, 5, 0x58, 0x02, 7, 8, 9, 10, 0xDB, 0xFA, 0x00},
        morvane_get_pen_parameters,
        morvane_hid_feature_pen_parameters{50, 1000, 2000, 3000, 4, 5, 600, 7, 8, 9, 10, 1, 5, 1, 0,
                                           1, 1, 250}));
    // Touch offset -5 goes out as FB FF and comes back as -5.
    all.push_back(trip("TouchParameters", layouts::touch_parameters,
                       morvane_hid_feature_touch_parameters{0, 3, 4, -100, -2, 9, 500, 600, 7, 1,
                                                            100, 1024, -5, 2048, 5},
                       morvane_set_touch_parameters,
                       {60,   3, 4,    0x9C, 0xFF, 0xFE, 0xFF, 9,    0xF4, 0x01, 0x58,
                        0x02, 7, 0xC9, 0x00, 0x04, 0xFB, 0xFF, 0x00, 0x08, 0x05, 0x00},
                       morvane_get_touch_parameters,
                       morvane_hid_feature_touch_parameters{60, 3, 4, -100, -2, 9, 500, 600, 7, 1,
                                                            100, 1024, -5, 2048, 5}));
    // The longs go out as their low 32 bits and come back sign-extended.
    {
        auto expected = calibration_data();
        expected.is_calibrated = 1;
        all.push_back(
            trip("CalibrationData", layouts::calibration_data, calibration_data(),
                 morvane_set_calibration_data,
                 {131,  3,    1,    0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 0xFE, 0xFF, 0x00, 0x80,
                  0x20, 0x03, 0xE0, 0x01, 0x60, 0x79, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                  0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00,
                  0x00, 0x80, 0x07, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0xFF},
                 morvane_get_calibration_data, expected));
    }
    all.push_back(write_only("StartupMode", layouts::kStartupModeReport, MORVANE_ACQMODE_COMMAND,
                             morvane_set_startup_mode, {28, 3}));
    all.push_back(write_only("AsicReset", 42, morvane_hid_feature_asic_reset{0, 1, 0x45},
                             morvane_set_asic_reset, {42, 0x8B}));
    all.push_back(write_only("AsicResetReservedMasked", 42,
                             morvane_hid_feature_asic_reset{0, 0, 0xC1}, morvane_set_asic_reset,
                             {42, 0x82}));
    // The register file answers a read from the register last written.
    {
        RoundTrip c =
            write_only("AsicRegister", 44, morvane_hid_feature_register_set{0, 0x20, 0xAB},
                       morvane_set_asic_register, {44, 0x20, 0xAB});
        c.read_back = [](morvane_device *device) {
            const auto back = morvane_get_asic_register(device);
            EXPECT_EQ(back.report_id, 43);
            const uint8_t expected[8] = {0xAB, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(back.register_info, expected, 8));
        };
        all.push_back(std::move(c));
    }
    return all;
}

class ReportRoundTrip : public sim::SimFixture, public testing::WithParamInterface<RoundTrip> {};

TEST_P(ReportRoundTrip, PadReceivesTheBytesAndTheRecordReadsBack) {
    const RoundTrip &c = GetParam();
    ASSERT_EQ(c.write(device), MORVANE_CODE_SUCCESS);
    const auto sent = pad->last(Direction::Set, c.id);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->bytes, c.received);
    if (c.read_back)
        c.read_back(device);
    // None of these waits for an interlock.
    EXPECT_EQ(pad->count(Direction::Get, 13), 0u);
    EXPECT_EQ(sleeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(WritableReports, ReportRoundTrip, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             return info.param.name;
                         });

// Three setters log their exit before their report goes out: their leaving
// line comes ahead of the raw write's entry line, once.
struct ExitFirst {
    std::string name;
    std::string function;
    std::function<morvane_error_code(morvane_device *)> write;
};

void PrintTo(const ExitFirst &c, std::ostream *os) {
    *os << c.name;
}

class SetterExitsBeforeTheWrite : public sim::SimFixture,
                                  public testing::WithParamInterface<ExitFirst> {};

TEST_P(SetterExitsBeforeTheWrite, LeavingLinePrecedesTheRawWrite) {
    const ExitFirst &c = GetParam();
    log.start(MORVANE_DEBUG_LEVEL_FINEST);
    ASSERT_EQ(c.write(device), MORVANE_CODE_SUCCESS);
    const std::vector<sim::LogLine> lines = log.lines();
    std::vector<std::string> trace;
    for (const sim::LogLine &line : lines)
        if (line.function == c.function || line.function == "morvane_hid_set_feature_report")
            trace.push_back(line.function + ": " + line.message);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         c.function + ": ==> Entering Function",
                         c.function + ": <== Leaving Function",
                         "morvane_hid_set_feature_report: ==> Entering Function",
                         "morvane_hid_set_feature_report: <== Leaving Function",
                     }));
}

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
                                  morvane_hid_feature_peripheral_configuration r{};
                                  r.mag_card_output = MORVANE_MAG_CARD_KEYBOARD;
                                  return morvane_set_peripheral_configuration(d, r);
                              }},
                    ExitFirst{"CalibrationData", "morvane_set_calibration_data",
                              [](morvane_device *d) {
                                  morvane_hid_feature_calibration_data r{};
                                  r.calibration_type = 1;
                                  return morvane_set_calibration_data(d, r);
                              }}),
    [](const testing::TestParamInfo<ExitFirst> &info) { return info.param.name; });

}  // namespace
