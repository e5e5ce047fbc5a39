// Failed reads and writes of every family of this module through the
// simulated pad: the all-zero record, the "Unable to get report" line only
// where the getter reads by itself, and setters that answer exactly
// MORVANE_CODE_ERROR with the driver's text left behind.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/record_compare.h"
#include "morvane/morvane-calibration.h"
#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "support/sim_fixture.h"

namespace {

using namespace morvane;
using sim::Direction;

// One case per getter: the report id whose get is made to fail, a check that runs the getter and
// expects the all-zero record, and whether the log must hold the "Unable to get report" line.
struct FailedRead {
    std::string name;
    uint8_t id;
    std::function<void(morvane_device *)> read_and_check;  // expects the zero record
    // True when the log must contain "Unable to get report: " followed by the injected error text;
    // false when that line must be absent.
    bool logs_unable;
};

// Gives gtest the case name to print instead of a byte dump of a struct holding a std::function.
void PrintTo(const FailedRead &c, std::ostream *os) {
    *os << c.name;
}

// Case for a getter that returns its record by value; the lambda captures the function pointer by
// value, so the case stays usable after the vector is copied into the parameter list.
template <class Record>
FailedRead failed_read(std::string name, const report::Layout &layout,
                       Record (*get)(morvane_device *), bool logs_unable) {
    // Taking the id from the layout catalog keeps the injected failure on the same report the
    // getter reads.
    return FailedRead{std::move(name), layout.report_id,
                      [get](morvane_device *device) {
                          const Record record = get(device);
                          testing_support::expect_zero_record(record);
                      },
                      logs_unable};
}

// Case for a getter that fills a caller's record through a pointer instead of returning it.
template <class Record>
FailedRead failed_ref(std::string name, const report::Layout &layout,
                      void (*get)(morvane_device *, Record *), bool logs_unable) {
    return FailedRead{std::move(name), layout.report_id,
                      [get](morvane_device *device) {
                          Record record;
                          // Prefilling with 0xA5 makes a getter that leaves any member byte
                          // untouched on failure show as a difference from the zero record;
                          // padding is masked out by the comparison.
                          std::memset(&record, 0xA5, sizeof record);
                          get(device, &record);
                          testing_support::expect_zero_record(record);
                      },
                      logs_unable};
}

// Lists the by-value getters, and the pointer form where one is listed; the last argument says
// whether that getter's failure must log the unable line, false for the output, peripheral and
// calibration getters.
std::vector<FailedRead> failed_reads() {
    return {
        failed_read("PowerState", layouts::power_state, morvane_get_power_state, true),
        failed_read("DeviceConfigure", layouts::device_configure, morvane_get_device_configure,
                    true),
        failed_ref("DeviceConfigureRef", layouts::device_configure,
                   morvane_get_device_configure_ref, true),
        failed_read("FrequencyAmplitude", layouts::frequency_amplitude,
                    morvane_get_frequency_amplitude, true),
        failed_read("OperatingModes", layouts::operating_modes, morvane_get_operating_modes, true),
        failed_read("GeneralParameters", layouts::general_parameters,
                    morvane_get_general_parameters, true),
        failed_read("DisplaySettings", layouts::display_settings, morvane_get_display_settings,
                    true),
        failed_read("OutputConfiguration", layouts::output_configuration_read,
                    morvane_get_output_configuration, false),
        failed_ref("OutputConfigurationRef", layouts::output_configuration_read,
                   morvane_get_output_configuration_ref, false),
        failed_read("PeripheralConfiguration", layouts::peripheral_configuration,
                    morvane_get_peripheral_configuration, false),
        failed_ref("PeripheralConfigurationRef", layouts::peripheral_configuration,
                   morvane_get_peripheral_configuration_ref, false),
        failed_read("PenParameters", layouts::pen_parameters, morvane_get_pen_parameters, true),
        failed_read("TouchParameters", layouts::touch_parameters, morvane_get_touch_parameters,
                    true),
        failed_ref("TouchParametersRef", layouts::touch_parameters,
                   morvane_get_touch_parameters_ref, true),
        failed_read("CalibrationData", layouts::calibration_data, morvane_get_calibration_data,
                    false),
        failed_ref("CalibrationDataRef", layouts::calibration_data,
                   morvane_get_calibration_data_ref, false),
        failed_read("AsicRegister", layouts::register_get, morvane_get_asic_register, true),
    };
}

// Each instance runs against the simulated pad with one FailedRead as its parameter.
class FailedReadTest : public sim::SimFixture, public testing::WithParamInterface<FailedRead> {};

TEST_P(FailedReadTest, GivesTheZeroRecord) {
    const FailedRead &c = GetParam();
    // Only the first get of this id is made to fail; the expected last-error text below names that
    // id, e.g. "Injected failure of report 21" for PowerState.
    pad->fail_nth_get(c.id, 1);
    c.read_and_check(device);
    const std::string text = "Injected failure of report " + std::to_string(c.id);
    // The library's last error must be the injected text verbatim, not a message of its own.
    EXPECT_EQ(std::string(morvane_get_last_error()), text);
    // Both ways are checked: a getter marked false must not log the line at all.
    EXPECT_EQ(log.contains("Unable to get report: " + text), c.logs_unable);
}

// The generator makes each case name the test suffix, e.g.
// Getters/FailedReadTest.GivesTheZeroRecord/PowerState, so names must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Getters, FailedReadTest, testing::ValuesIn(failed_reads()),
                         [](const testing::TestParamInfo<FailedRead> &info) {
                             return info.param.name;
                         });

// One case per setter: the report id it writes and a call that sends a fixed record.
struct FailedWrite {
    std::string name;
    uint8_t id;
    std::function<morvane_error_code(morvane_device *)> write;
};

// Prints the case name only, as for FailedRead.
void PrintTo(const FailedWrite &c, std::ostream *os) {
    *os << c.name;
}

// The ids are written out rather than taken from layouts; each must be the report its setter
// sends, otherwise the failure is injected on a report that never goes out and the write answers
// SUCCESS. StartupMode takes an enumeration instead of a record, so it passes MORVANE_ACQMODE_PEN.
std::vector<FailedWrite> failed_writes() {
    return {
        {"PowerState", 21, [](morvane_device *d) { return morvane_set_power_state(d, {}); }},
        {"DeviceConfigure", 15,
         [](morvane_device *d) { return morvane_set_device_configure(d, {}); }},
        {"FrequencyAmplitude", 20,
         [](morvane_device *d) { return morvane_set_frequency_amplitude(d, {}); }},
        {"StartupMode", 28,
         [](morvane_device *d) { return morvane_set_startup_mode(d, MORVANE_ACQMODE_PEN); }},
        {"GeneralParameters", 41,
         [](morvane_device *d) { return morvane_set_general_parameters(d, {}); }},
        {"OutputConfiguration", 91,
         [](morvane_device *d) { return morvane_set_output_configuration(d, {}); }},
        {"PeripheralConfiguration", 92,
         [](morvane_device *d) { return morvane_set_peripheral_configuration(d, {}); }},
        {"DisplaySettings", 102,
         [](morvane_device *d) { return morvane_set_display_settings(d, {}); }},
        {"PenParameters", 50, [](morvane_device *d) { return morvane_set_pen_parameters(d, {}); }},
        {"TouchParameters", 60,
         [](morvane_device *d) { return morvane_set_touch_parameters(d, {}); }},
        {"CalibrationData", 131,
         [](morvane_device *d) { return morvane_set_calibration_data(d, {}); }},
        {"AsicReset", 42, [](morvane_device *d) { return morvane_set_asic_reset(d, {}); }},
        {"AsicRegister", 44, [](morvane_device *d) { return morvane_set_asic_register(d, {}); }},
    };
}

class FailedWriteTest : public sim::SimFixture, public testing::WithParamInterface<FailedWrite> {};

TEST_P(FailedWriteTest, AnswersErrorAndLeavesTheDriversText) {
    const FailedWrite &c = GetParam();
    // Only the first set of c.id fails, so the second write below reaches the pad normally.
    pad->fail_nth_set(c.id, 1);
    // The answer must be exactly MORVANE_CODE_ERROR, not just any code other than success.
    EXPECT_EQ(c.write(device), MORVANE_CODE_ERROR);
    // The setter must leave the driver's text as the last error rather than replacing it.
    EXPECT_EQ(std::string(morvane_get_last_error()),
              "Injected failure of report " + std::to_string(c.id));
    // A second write goes through and answers exactly SUCCESS.
    EXPECT_EQ(c.write(device), MORVANE_CODE_SUCCESS);
}

// Test names come from the case names, e.g.
// Setters/FailedWriteTest.AnswersErrorAndLeavesTheDriversText/AsicReset.
INSTANTIATE_TEST_SUITE_P(Setters, FailedWriteTest, testing::ValuesIn(failed_writes()),
                         [](const testing::TestParamInfo<FailedWrite> &info) {
                             return info.param.name;
                         });

}  // namespace
