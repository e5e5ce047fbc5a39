// The catalog of feature reports with a record layout. The region reports
// (110 to 115 and the device regions) keep codecs of their own, for their
// record shape depends on the region type.
#include "reports/report_catalog.h"

#include <algorithm>

namespace morvane::report {

namespace {

using layouts::asic_reset;
using layouts::calibrate_state;
using layouts::calibration_data;
using layouts::capabilities;
using layouts::contact_count_maximum;
using layouts::coordinate_range;
using layouts::device_configure;
using layouts::device_status;
using layouts::display_content;
using layouts::display_info;
using layouts::display_settings;
using layouts::download_status;
using layouts::edit_screen;
using layouts::error_correction_table;
using layouts::firmware_page;
using layouts::frequency_amplitude;
using layouts::general_parameters;
using layouts::operating_modes;
using layouts::output_configuration_read;
using layouts::output_configuration_write;
using layouts::pen_parameters;
using layouts::peripheral_configuration;
using layouts::pixel_values;
using layouts::power_state;
using layouts::register_get;
using layouts::register_set;
using layouts::resource_availability;
using layouts::resource_block;
using layouts::resource_info;
using layouts::screen;
using layouts::screen_region_info;
using layouts::serial_number;
using layouts::touch_parameters;
using layouts::version;

// Short aliases keep each catalog row on one line. Numerically, ReadWrite (3) is Read (1) and
// Write (2) combined.
constexpr Direction R = Direction::Read;
constexpr Direction W = Direction::Write;
constexpr Direction RW = Direction::ReadWrite;

// Report 130 is read as a record but written as a one-byte command, and
// report 28 (start-up mode) is only ever such a command, so neither has a
// write layout.
constexpr CatalogEntry kCatalog[] = {
    {11, "morvane_hid_capabilities", &capabilities, nullptr, R},
    {13, "morvane_hid_feature_device_status", &device_status, nullptr, R},
    {15, "morvane_hid_feature_device_configure", &device_configure, &device_configure, RW},
    {16, "morvane_hid_feature_contact_count_maximum", &contact_count_maximum, nullptr, R},
    {20, "morvane_hid_feature_frequency_amplitude", &frequency_amplitude, &frequency_amplitude, RW},
    {21, "morvane_hid_feature_power_state", &power_state, &power_state, RW},
    {22, "morvane_hid_feature_version", &version, nullptr, R},
    {23, "morvane_hid_feature_coordinate_range", &coordinate_range, nullptr, R},
    {25, "morvane_hid_feature_firmware_download", nullptr, &firmware_page, W},
    {26, "morvane_hid_feature_error_correction_table", &error_correction_table,
     &error_correction_table, RW},
    {27, "morvane_hid_feature_serial_number", &serial_number, &serial_number, RW},
    {28, "startup mode", nullptr, nullptr, W},
    {29, "morvane_hid_feature_download_command_status", nullptr, &download_status, W},
    {40, "morvane_hid_feature_operating_modes", &operating_modes, nullptr, R},
    {41, "morvane_hid_feature_general_parameters", &general_parameters, &general_parameters, RW},
    {42, "morvane_hid_feature_asic_reset", nullptr, &asic_reset, W},
    {43, "morvane_hid_feature_register_get", &register_get, nullptr, R},
    {44, "morvane_hid_feature_register_set", nullptr, &register_set, W},
    {50, "morvane_hid_feature_pen_parameters", &pen_parameters, &pen_parameters, RW},
    {60, "morvane_hid_feature_touch_parameters", &touch_parameters, &touch_parameters, RW},
    {91, "morvane_hid_feature_output_parameters", &output_configuration_read,
     &output_configuration_write, RW},
    {92, "morvane_hid_feature_peripheral_configuration", &peripheral_configuration,
     &peripheral_configuration, RW},
    {100, "morvane_hid_feature_display_info", &display_info, nullptr, R},
    {101, "morvane_hid_feature_display_content", nullptr, &display_content, W},
    {102, "morvane_hid_feature_display_settings", &display_settings, &display_settings, RW},
    {105, "morvane_hid_feature_pixel_values", &pixel_values, nullptr, R},
    {130, "morvane_hid_feature_calibrate", &calibrate_state, nullptr, RW},
    {131, "morvane_hid_feature_calibration_data", &calibration_data, &calibration_data, RW},
    {141, "morvane_hid_feature_resource_info", &resource_info, nullptr, R},
    {142, "morvane_hid_feature_resource", &resource_block, &resource_block, RW},
    {144, "morvane_hid_feature_resource_availability", &resource_availability, nullptr, R},
    {162, "morvane_hid_feature_screen", &screen, &screen, RW},
    {164, "morvane_hid_feature_edit_screen", nullptr, &edit_screen, W},
    {170, "morvane_hid_feature_screen_region_info", &screen_region_info, nullptr, R},
};

// `find_report` binary-searches this table, so an entry added out of id order fails to compile
// instead of silently making lookups miss. Duplicate ids are not rejected, and a lookup would
// return the first of them.
static_assert(std::ranges::is_sorted(kCatalog, {}, &CatalogEntry::report_id));

}  // namespace

// The span covers the static table itself, so it stays valid for the whole program and is ordered
// by ascending id.
std::span<const CatalogEntry> catalog() {
    return kCatalog;
}

// Lookup takes logarithmic time over the sorted table and returns a pointer into static storage,
// or null when the id is not catalogued.
const CatalogEntry *find_report(uint8_t report_id) {
    // `lower_bound` yields the first entry whose id is not below `report_id`. For example, 50
    // lands on the pen entry, 12 lands on 13, and 200 lands past the end.
    auto found = std::ranges::lower_bound(kCatalog, report_id, {}, &CatalogEntry::report_id);
    // The end test must come first, because dereferencing the end iterator is undefined. An entry
    // with a different id, such as 13 for a request of 12, means the id is absent.
    return found != std::end(kCatalog) && found->report_id == report_id ? found : nullptr;
}

}  // namespace morvane::report
