// The catalog of feature reports: for each report id its name, the layout
// a read decodes with, the layout a write encodes with, and the directions
// the library uses it in. Every layout of the report families is declared
// here, once, as a `layouts::` object; the codecs and printers use these
// objects, and the catalog lists the very same ones, so the pad server's
// text form and the bindings can find any report's layout by its id.
#pragma once

#include <cstdint>
#include <span>

#include "reports/report_layout.h"

namespace morvane::layouts {

// Identity.
extern const report::Layout display_info;            // report 100
extern const report::Layout capabilities;            // report 11
extern const report::Layout version;                 // report 22
extern const report::Layout coordinate_range;        // report 23
extern const report::Layout contact_count_maximum;   // report 16
extern const report::Layout serial_number;           // report 27
extern const report::Layout error_correction_table;  // report 26

// Operating configuration.
extern const report::Layout power_state;          // report 21
extern const report::Layout device_configure;     // report 15
extern const report::Layout frequency_amplitude;  // report 20
extern const report::Layout operating_modes;      // report 40
extern const report::Layout general_parameters;   // report 41
// Report 91 reads `compression` from bits 0-1 of its byte but writes the
// whole byte, so it has one layout per direction.
extern const report::Layout output_configuration_read;
extern const report::Layout output_configuration_write;
extern const report::Layout peripheral_configuration;  // report 92
extern const report::Layout display_settings;          // report 102

// Pen, touch, calibration and the sensing chip.
extern const report::Layout pen_parameters;    // report 50
extern const report::Layout touch_parameters;  // report 60
extern const report::Layout calibrate_state;   // report 130
extern const report::Layout calibration_data;  // report 131
extern const report::Layout asic_reset;        // report 42
extern const report::Layout register_get;      // report 43
extern const report::Layout register_set;      // report 44

// Status.
extern const report::Layout device_status;  // report 13

// Maintenance.
extern const report::Layout firmware_page;    // report 25
extern const report::Layout download_status;  // report 29

// Display content (codecs in the display layer).
extern const report::Layout display_content;        // report 101
extern const report::Layout pixel_values;           // report 105
extern const report::Layout resource_info;          // report 141
extern const report::Layout resource_block;         // report 142
extern const report::Layout resource_availability;  // report 144
extern const report::Layout screen;                 // report 162
extern const report::Layout edit_screen;            // report 164
extern const report::Layout screen_region_info;     // report 170

inline constexpr uint8_t kStartupModeReport = 28;

// Command codes of report 130's byte 1 when it is written.
inline constexpr uint8_t kCalibrateStart = 0;
inline constexpr uint8_t kCalibrateCancel = 253;

// Polls of the report-buffer interlock before the error-correction table
// is read.
inline constexpr int kErrorCorrectionInterlockPolls = 100;

}  // namespace morvane::layouts

namespace morvane::report {

enum class Direction : uint8_t { Read = 1, Write = 2, ReadWrite = 3 };

struct CatalogEntry {
    uint8_t report_id;
    const char *name;     // the record type the report fills
    const Layout *read;   // null when the library never reads it
    const Layout *write;  // null when the library never writes it
    Direction direction;
};

// Every catalogued report, by ascending report id.
std::span<const CatalogEntry> catalog();

// The entry of `report_id`, or null.
const CatalogEntry *find_report(uint8_t report_id);

}  // namespace morvane::report
