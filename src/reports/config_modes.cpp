// Operating modes (40, read only) and general parameters (41).
#include "morvane/morvane-config.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::le16_at;
using report::Print;
using report::u8_at;

namespace {

// `reserved` has no byte on the wire: it is neither decoded nor printed.
using OperatingModes = morvane_hid_feature_operating_modes;
// Five single bytes at offsets 0 to 4, which matches the layout size of 5.
constexpr Field kOperatingModesFields[] = {
    {"report_id", MORVANE_MEMBER(OperatingModes, report_id), u8_at(0), Print::HHU},
    {"supported_modes", MORVANE_MEMBER(OperatingModes, supported_modes), u8_at(1), Print::HHU},
    {"acquisition_mode", MORVANE_MEMBER(OperatingModes, acquisition_mode), u8_at(2), Print::HHU},
    {"touch_mode", MORVANE_MEMBER(OperatingModes, touch_mode), u8_at(3), Print::HHU},
    {"pen_mode", MORVANE_MEMBER(OperatingModes, pen_mode), u8_at(4), Print::HHU},
};

using General = morvane_hid_feature_general_parameters;
// Byte 1 packs four flags in bits 0 to 3, channel_lock_number in bits 4 to 6 and reserved in bit
// 7. Byte 2 holds four 2-bit corner fields from low to high. samples is 16-bit little-endian at
// bytes 3 and 4, and filter_frequency is byte 5, for 6 bytes in all.
constexpr Field kGeneralParametersFields[] = {
    {"report_id", MORVANE_MEMBER(General, report_id), u8_at(0), Print::HHU},
    {"xy_output_enable", MORVANE_MEMBER(General, xy_output_enable), flag_at(1, 0), Print::HHU},
    {"adc_output_enable", MORVANE_MEMBER(General, adc_output_enable), flag_at(1, 1), Print::HHU},
    {"map_coordinates", MORVANE_MEMBER(General, map_coordinates), flag_at(1, 2), Print::HHU},
    {"channel_lock_enable", MORVANE_MEMBER(General, channel_lock_enable), flag_at(1, 3),
     Print::HHU},
    {"channel_lock_number", MORVANE_MEMBER(General, channel_lock_number), bits_at(1, 4, 3),
     Print::HHU},
    {"reserved", MORVANE_MEMBER(General, reserved), bits_at(1, 7, 1), Print::HHU},
    {"corner_lower_left", MORVANE_MEMBER(General, corner_lower_left), bits_at(2, 0, 2), Print::HHU},
    {"corner_upper_left", MORVANE_MEMBER(General, corner_upper_left), bits_at(2, 2, 2), Print::HHU},
    {"corner_lower_right", MORVANE_MEMBER(General, corner_lower_right), bits_at(2, 4, 2),
     Print::HHU},
    {"corner_upper_right", MORVANE_MEMBER(General, corner_upper_right), bits_at(2, 6, 2),
     Print::HHU},
    {"samples", MORVANE_MEMBER(General, samples), le16_at(3), Print::HU},
    // The pad's tools have always printed this label with its typo.
    {"filter_fequency", MORVANE_MEMBER(General, filter_frequency), u8_at(5), Print::HHU},
};

}  // namespace

// The label widths fit the longest labels: 17 covers "acquisition_mode" at 16 characters, and 20
// covers "channel_lock_number" at 19.
constexpr report::Layout operating_modes{
    40, 5, "morvane_hid_feature_operating_modes structure:", 17, kOperatingModesFields};
constexpr report::Layout general_parameters{
    41, 6, "morvane_hid_feature_general_parameters structure:", 20, kGeneralParametersFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

// Operating modes has no setter in these files, so the report is only read.
morvane_hid_feature_operating_modes morvane_get_operating_modes(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_operating_modes>(device,
                                                                   layouts::operating_modes);
}

void morvane_get_operating_modes_ref(morvane_device *device,
                                     morvane_hid_feature_operating_modes *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_operating_modes(device);
}

void morvane_print_operating_modes(morvane_hid_feature_operating_modes *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::operating_modes, report);
}

morvane_hid_feature_general_parameters morvane_get_general_parameters(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_general_parameters>(device,
                                                                      layouts::general_parameters);
}

void morvane_get_general_parameters_ref(morvane_device *device,
                                        morvane_hid_feature_general_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_general_parameters(device);
}

void morvane_print_general_parameters(morvane_hid_feature_general_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::general_parameters, report);
}

// Writes all 6 bytes of the layout, so every field, reserved included, goes to the pad as the
// caller set it.
morvane_error_code morvane_set_general_parameters(morvane_device *device,
                                                  morvane_hid_feature_general_parameters report) {
    MORVANE_FUNCTION_SCOPE();
    return report::set_record(device, layouts::general_parameters, report);
}

}  // extern "C"
