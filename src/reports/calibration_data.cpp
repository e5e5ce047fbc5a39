// Calibration data (131): the pad's stored calibration, whose 32-bit wire
// values live in the platform long.
#include "morvane/morvane-calibration.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::Field;
using report::flag_at;
using report::le16_at;
using report::le16_signed_at;
using report::le32_signed_at;
using report::Print;
using report::u8_at;

namespace {

using Data = morvane_hid_feature_calibration_data;
// Bytes 0 and 1 are single bytes, and byte 2 holds the flag in bit 0. Seven 16-bit little-endian
// fields sit at offsets 3 to 15, where 9 and 11 are signed. Eight signed 32-bit little-endian
// fields follow at 17 to 45. The last one ends at byte 48, which gives the layout size of 49.
constexpr Field kCalibrationDataFields[] = {
    {"report_id", MORVANE_MEMBER(Data, report_id), u8_at(0), Print::HHU},
    {"CalibrationType", MORVANE_MEMBER(Data, calibration_type), u8_at(1), Print::HHU},
    {"isCalibrated", MORVANE_MEMBER(Data, is_calibrated), flag_at(2, 0), Print::D},
    {"RotationScale", MORVANE_MEMBER(Data, rotation_scale), le16_at(3), Print::D},
    {"LocalMultiplierScale", MORVANE_MEMBER(Data, local_multiplier_scale), le16_at(5), Print::D},
    {"HostMultiplierScale", MORVANE_MEMBER(Data, host_multiplier_scale), le16_at(7), Print::D},
    {"RotationSINScaled", MORVANE_MEMBER(Data, rotation_sin_scaled), le16_signed_at(9), Print::D},
    {"RotationCOSScaled", MORVANE_MEMBER(Data, rotation_cos_scaled), le16_signed_at(11), Print::D},
    {"LocalWidthCalibrated", MORVANE_MEMBER(Data, local_width_calibrated), le16_at(13), Print::D},
    {"LocalHeightCalibrated", MORVANE_MEMBER(Data, local_height_calibrated), le16_at(15), Print::D},
    {"LocalXMultiplierScaled", MORVANE_MEMBER(Data, local_x_multiplier_scaled), le32_signed_at(17),
     Print::LD},
    {"LocalXOffset", MORVANE_MEMBER(Data, local_x_offset), le32_signed_at(21), Print::LD},
    {"LocalYMultiplierScaled", MORVANE_MEMBER(Data, local_y_multiplier_scaled), le32_signed_at(25),
     Print::LD},
    {"LocalYOffset", MORVANE_MEMBER(Data, local_y_offset), le32_signed_at(29), Print::LD},
    {"HostXMultiplierScaled", MORVANE_MEMBER(Data, host_x_multiplier_scaled), le32_signed_at(33),
     Print::LD},
    {"HostXOffset", MORVANE_MEMBER(Data, host_x_offset), le32_signed_at(37), Print::LD},
    {"HostYMultiplierScaled", MORVANE_MEMBER(Data, host_y_multiplier_scaled), le32_signed_at(41),
     Print::LD},
    {"HostYOffset", MORVANE_MEMBER(Data, host_y_offset), le32_signed_at(45), Print::LD},
};

}  // namespace

// A label width of 24 fits the longest label, "LocalXMultiplierScaled", at 22 characters.
constexpr report::Layout calibration_data{131, 49, "morvane_hid_feature_calibration_data:", 24,
                                          kCalibrationDataFields};

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

void morvane_get_calibration_data_ref(morvane_device *device,
                                      morvane_hid_feature_calibration_data *report) {
    MORVANE_FUNCTION_SCOPE();
    report::read_record_ref(device, layouts::calibration_data, report);
}

// Unlike the other getters in these files, the value form here is built on the ref form and not
// the other way round.
morvane_hid_feature_calibration_data morvane_get_calibration_data(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_calibration_data record;
    morvane_get_calibration_data_ref(device, &record);
    return record;
}

void morvane_print_calibration_data(morvane_hid_feature_calibration_data *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::calibration_data, report);
}

morvane_error_code morvane_set_calibration_data(morvane_device *device,
                                                morvane_hid_feature_calibration_data report) {
    // The write goes through set_record_exit_first, not the plain set_record used by the other
    // settable reports.
    return report::set_record_exit_first(device, layouts::calibration_data, report);
}

}  // extern "C"
