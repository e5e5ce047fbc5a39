// Power state (21), device configuration (15), frequency and amplitudes
// (20) and the start-up acquisition mode (28).
#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::Field;
using report::Print;
using report::u8_at;

namespace {

using PowerState = morvane_hid_feature_power_state;
// Two bytes: the id, then the power state at byte 1.
constexpr Field kPowerStateFields[] = {
    {"report_id", MORVANE_MEMBER(PowerState, report_id), u8_at(0), Print::HHU},
    {"power_state", MORVANE_MEMBER(PowerState, power_state), u8_at(1), Print::HHU},
};

using DeviceConfigure = morvane_hid_feature_device_configure;
// Three one-byte fields at offsets 0 to 2.
constexpr Field kDeviceConfigureFields[] = {
    {"report_id", MORVANE_MEMBER(DeviceConfigure, report_id), u8_at(0), Print::HHU},
    {"device_mode", MORVANE_MEMBER(DeviceConfigure, device_mode), u8_at(1), Print::HHU},
    {"device_id", MORVANE_MEMBER(DeviceConfigure, device_id), u8_at(2), Print::HHU},
};

using FrequencyAmplitude = morvane_hid_feature_frequency_amplitude;
// Four one-byte fields at offsets 0 to 3; both amplitudes are single bytes.
constexpr Field kFrequencyAmplitudeFields[] = {
    {"report_id", MORVANE_MEMBER(FrequencyAmplitude, report_id), u8_at(0), Print::HHU},
    {"frequency", MORVANE_MEMBER(FrequencyAmplitude, frequency), u8_at(1), Print::HHU},
    {"pen_amplitude", MORVANE_MEMBER(FrequencyAmplitude, pen_amplitude), u8_at(2), Print::HHU},
    {"touch_amplitude", MORVANE_MEMBER(FrequencyAmplitude, touch_amplitude), u8_at(3), Print::HHU},
};

}  // namespace

// Report 21, two bytes, labels padded to 18.
constexpr report::Layout power_state{21, 2, "morvane_hid_feature_power_state structure:", 18,
                                     kPowerStateFields};
// Report 15, three bytes, labels padded to 12.
constexpr report::Layout device_configure{
    15, 3, "morvane_hid_feature_device_configure structure:", 12, kDeviceConfigureFields};
// This printer's header is its own function name, not the record's.
constexpr report::Layout frequency_amplitude{
    20, 4, "morvane_print_frequency_amplitude structure:", 18, kFrequencyAmplitudeFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

morvane_hid_feature_power_state morvane_get_power_state(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Decodes the two-byte record and returns it by value.
    return report::get_record<morvane_hid_feature_power_state>(device, layouts::power_state);
}

void morvane_print_power_state(morvane_hid_feature_power_state *report) {
    MORVANE_FUNCTION_SCOPE();
    // Prints through the generic printer with the layout's header and width.
    report::print(layouts::power_state, report);
}

morvane_error_code morvane_set_power_state(morvane_device *device,
                                           morvane_hid_feature_power_state report) {
    MORVANE_FUNCTION_SCOPE();
    // Encodes both bytes from the copy and sends them as report 21.
    return report::set_record(device, layouts::power_state, report);
}

morvane_hid_feature_device_configure morvane_get_device_configure(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Decodes the three bytes into a returned copy; the _ref form below builds on this.
    return report::get_record<morvane_hid_feature_device_configure>(device,
                                                                    layouts::device_configure);
}

void morvane_get_device_configure_ref(morvane_device *device,
                                      morvane_hid_feature_device_configure *report) {
    // Writes straight through report, so report must point to a writable record.
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_device_configure(device);
}

void morvane_print_device_configure(morvane_hid_feature_device_configure *report) {
    MORVANE_FUNCTION_SCOPE();
    // Uses the 12-column labels of device_configure.
    report::print(layouts::device_configure, report);
}

morvane_error_code morvane_set_device_configure(morvane_device *device,
                                                morvane_hid_feature_device_configure report) {
    MORVANE_FUNCTION_SCOPE();
    // Sends the same three-byte layout that the getter decodes.
    return report::set_record(device, layouts::device_configure, report);
}

morvane_hid_feature_frequency_amplitude morvane_get_frequency_amplitude(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Decodes report 20 into a returned copy.
    return report::get_record<morvane_hid_feature_frequency_amplitude>(
        device, layouts::frequency_amplitude);
}

void morvane_get_frequency_amplitude_ref(morvane_device *device,
                                         morvane_hid_feature_frequency_amplitude *report) {
    // Copies the value form's result through report, which must be writable.
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_frequency_amplitude(device);
}

void morvane_print_frequency_amplitude(morvane_hid_feature_frequency_amplitude *report) {
    MORVANE_FUNCTION_SCOPE();
    // The heading printed here is the one set on the layout, which names this function.
    report::print(layouts::frequency_amplitude, report);
}

morvane_error_code morvane_set_frequency_amplitude(morvane_device *device,
                                                   morvane_hid_feature_frequency_amplitude report) {
    MORVANE_FUNCTION_SCOPE();
    // Encodes the four bytes of report 20 from the copy.
    return report::set_record(device, layouts::frequency_amplitude, report);
}

// The only setter here without a field layout: it sends a single byte.
morvane_error_code morvane_set_startup_mode(morvane_device *device,
                                            morvane_device_acquisition_mode mode) {
    MORVANE_FUNCTION_SCOPE();
    // The enum is narrowed to uint8_t, so only its low eight bits are sent, as the one data byte
    // of the report named by kStartupModeReport.
    return report::send_byte_command(device, layouts::kStartupModeReport,
                                     static_cast<uint8_t>(mode));
}

}  // extern "C"
