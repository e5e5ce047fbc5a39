// Pen parameters (50) and touch parameters (60) of the digitizer.
#include "morvane/morvane-calibration.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::le16_at;
using report::le16_signed_at;
using report::Print;
using report::u8_at;

namespace {

using Pen = morvane_hid_feature_pen_parameters;
// Pen record fields in member order. Multi-byte values are little-endian. Byte 15 packs seven
// fields: flags at bits 0, 4 and 6, reserved fields at bits 1-3, 5 and 7. Encode ORs all seven
// into that one byte. The last field, `interrupt_rate`, takes bytes 16-17, so the record spans the
// 18 bytes that `pen_parameters` hands to the driver.
constexpr Field kPenFields[] = {
    {"report_id", MORVANE_MEMBER(Pen, report_id), u8_at(0), Print::HHU},
    {"proximity", MORVANE_MEMBER(Pen, proximity), le16_at(1), Print::HU},
    {"auto_pen_threshold", MORVANE_MEMBER(Pen, auto_pen_threshold), le16_at(3), Print::HU},
    {"auto_touch_threshold", MORVANE_MEMBER(Pen, auto_touch_threshold), le16_at(5), Print::HU},
    {"adc_average", MORVANE_MEMBER(Pen, adc_average), u8_at(7), Print::HHU},
    {"coordinate_average", MORVANE_MEMBER(Pen, coordinate_average), u8_at(8), Print::HHU},
    {"offset_interval", MORVANE_MEMBER(Pen, offset_interval), le16_at(9), Print::HU},
    {"debounce_pre_down", MORVANE_MEMBER(Pen, debounce_pre_down), u8_at(11), Print::HHU},
    {"debounce_post_down", MORVANE_MEMBER(Pen, debounce_post_down), u8_at(12), Print::HHU},
    {"debounce_pre_up", MORVANE_MEMBER(Pen, debounce_pre_up), u8_at(13), Print::HHU},
    {"debounce_post_up", MORVANE_MEMBER(Pen, debounce_post_up), u8_at(14), Print::HHU},
    {"error_correction_enable", MORVANE_MEMBER(Pen, error_correction_enable), flag_at(15, 0),
     Print::HHU},
    {"reserved_1", MORVANE_MEMBER(Pen, reserved_1), bits_at(15, 1, 3), Print::HHU},
    {"offset_correction_enable", MORVANE_MEMBER(Pen, offset_correction_enable), flag_at(15, 4),
     Print::HHU},
    {"reserved_2", MORVANE_MEMBER(Pen, reserved_2), bits_at(15, 5, 1), Print::HHU},
    {"tip_inverted", MORVANE_MEMBER(Pen, tip_inverted), flag_at(15, 6), Print::HHU},
    {"reserved_3", MORVANE_MEMBER(Pen, reserved_3), bits_at(15, 7, 1), Print::HHU},
    {"interrupt_rate", MORVANE_MEMBER(Pen, interrupt_rate), le16_at(16), Print::HU},
};

using Touch = morvane_hid_feature_touch_parameters;
// The slope and offset values are signed 16-bit: `le16_signed_at` sign-extends them on decode, and
// `%hi` prints them signed. Byte 13 holds the error-correction flag at bit 0 and a 7-bit reserved
// field at bits 1-7. `offset_y` ends at byte 21, which gives the 22-byte length of
// `touch_parameters`.
constexpr Field kTouchFields[] = {
    {"report_id", MORVANE_MEMBER(Touch, report_id), u8_at(0), Print::HHU},
    {"adc_average", MORVANE_MEMBER(Touch, adc_average), u8_at(1), Print::HHU},
    {"coordinate_average", MORVANE_MEMBER(Touch, coordinate_average), u8_at(2), Print::HHU},
    {"slope_down", MORVANE_MEMBER(Touch, slope_down), le16_signed_at(3), Print::HI},
    {"slope_liftoff", MORVANE_MEMBER(Touch, slope_liftoff), le16_signed_at(5), Print::HI},
    {"slope_minimum", MORVANE_MEMBER(Touch, slope_minimum), u8_at(7), Print::HHU},
    {"pressure_single", MORVANE_MEMBER(Touch, pressure_single), le16_at(8), Print::HU},
    {"pressure_multiple", MORVANE_MEMBER(Touch, pressure_multiple), le16_at(10), Print::HU},
    {"gain", MORVANE_MEMBER(Touch, gain), u8_at(12), Print::HHU},
    {"error_correction_enable", MORVANE_MEMBER(Touch, error_correction_enable), flag_at(13, 0),
     Print::HHU},
    {"reserved", MORVANE_MEMBER(Touch, reserved), bits_at(13, 1, 7), Print::HHU},
    {"scale_x", MORVANE_MEMBER(Touch, scale_x), le16_at(14), Print::HU},
    {"offset_x", MORVANE_MEMBER(Touch, offset_x), le16_signed_at(16), Print::HI},
    {"scale_y", MORVANE_MEMBER(Touch, scale_y), le16_at(18), Print::HU},
    {"offset_y", MORVANE_MEMBER(Touch, offset_y), le16_signed_at(20), Print::HI},
};

}  // namespace

// Report 50, an 18-byte buffer with the id in byte 0, labels right-aligned in 24 characters. The
// catalog lists this same object as both the read and the write layout.
constexpr report::Layout pen_parameters{50, 18, "morvane_hid_feature_pen_parameters structure:", 24,
                                        kPenFields};
// Report 60, a 22-byte buffer with the id in byte 0. The same object serves reads, writes and
// printing.
constexpr report::Layout touch_parameters{
    60, 22, "morvane_hid_feature_touch_parameters structure:", 24, kTouchFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

// On a failed read this returns an all-zero record and logs a warning. The warning names this
// function, because the default arguments of `get_record` are taken where it is called. On success
// `report_id` comes from the answered buffer's byte 0.
morvane_hid_feature_pen_parameters morvane_get_pen_parameters(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_pen_parameters>(device, layouts::pen_parameters);
}

// `report` must point at a record, since it is written without a check. A failed read therefore
// leaves it all-zero, and the warning is logged under `morvane_get_pen_parameters`.
void morvane_get_pen_parameters_ref(morvane_device *device,
                                    morvane_hid_feature_pen_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_pen_parameters(device);
}

// A null `report` prints the header line followed by "  NULL".
void morvane_print_pen_parameters(morvane_hid_feature_pen_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::pen_parameters, report);
}

// The record's own `report_id` is ignored and byte 0 is always 50. Reserved bit fields are masked
// to their width and flags become 0 or 1. The result is SUCCESS only when the driver returns
// exactly 1.
morvane_error_code morvane_set_pen_parameters(morvane_device *device,
                                              morvane_hid_feature_pen_parameters report) {
    MORVANE_FUNCTION_SCOPE();
    return report::set_record(device, layouts::pen_parameters, report);
}

// Same as the pen getter, but reads 22 bytes under report 60.
morvane_hid_feature_touch_parameters morvane_get_touch_parameters(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return report::get_record<morvane_hid_feature_touch_parameters>(device,
                                                                    layouts::touch_parameters);
}

// Copies the by-value getter's result, so a failed read zeroes `*report`.
void morvane_get_touch_parameters_ref(morvane_device *device,
                                      morvane_hid_feature_touch_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_touch_parameters(device);
}

// A null `report` prints the header line followed by "  NULL".
void morvane_print_touch_parameters(morvane_hid_feature_touch_parameters *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::touch_parameters, report);
}

// Byte 0 is always 60, whatever `report.report_id` holds.
morvane_error_code morvane_set_touch_parameters(morvane_device *device,
                                                morvane_hid_feature_touch_parameters report) {
    MORVANE_FUNCTION_SCOPE();
    return report::set_record(device, layouts::touch_parameters, report);
}

}  // extern "C"
