// Device status (report 13): reader, printer and the write that clears the
// pad's last error.
#include <cstdio>

#include "morvane/morvane-status.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace {

using morvane::report::bytes_at;
using morvane::report::Field;
using morvane::report::flag_at;
using morvane::report::Layout;
using morvane::report::le16_at;
using morvane::report::Print;
using morvane::report::u8_at;
using Status = morvane_hid_feature_device_status;

// The same report id is read to get the status and written to clear the last error.
constexpr uint8_t kStatusReport = 13;
// One id byte, flag bytes 1 to 3, reserved bytes 4 to 6, last_error at 7 to 8 and 64 bytes of
// errorInfo from 9, so 9 + 64 = 73.
constexpr uint16_t kStatusLength = 73;
// Labels are right-aligned to this width; the errorInfo line printed by hand uses the same width,
// so it lines up with the generic lines.
constexpr int kLabelWidth = 24;

// The six lock flags and last_error are read but not printed; errorInfo has
// a line of its own.
constexpr Field kStatusFields[] = {
    {"report_id", MORVANE_MEMBER(Status, report_id), u8_at(0), Print::HHU},
    {"is_initializing", MORVANE_MEMBER(Status, is_initializing), flag_at(1, 0), Print::D},
    {"is_idle", MORVANE_MEMBER(Status, is_idle), flag_at(1, 4), Print::D},
    {"calibration_required", MORVANE_MEMBER(Status, calibration_required), flag_at(2, 0), Print::D},
    {"is_calibrating", MORVANE_MEMBER(Status, is_calibrating), flag_at(2, 1), Print::D},
    {"all_output_commands_locked", MORVANE_MEMBER(Status, all_output_commands_locked),
     flag_at(3, 0), Print::None},
    {"operating_mode_commands_locked", MORVANE_MEMBER(Status, operating_mode_commands_locked),
     flag_at(3, 1), Print::None},
    {"region_commands_locked", MORVANE_MEMBER(Status, region_commands_locked), flag_at(3, 2),
     Print::None},
    {"screen_commands_locked", MORVANE_MEMBER(Status, screen_commands_locked), flag_at(3, 3),
     Print::None},
    {"display_commands_locked", MORVANE_MEMBER(Status, display_commands_locked), flag_at(3, 4),
     Print::None},
    {"calibration_commands_locked", MORVANE_MEMBER(Status, calibration_commands_locked),
     flag_at(3, 5), Print::None},
    {"reserved1", MORVANE_MEMBER(Status, reserved1), u8_at(4), Print::Hex02},
    {"reserved2", MORVANE_MEMBER(Status, reserved2), le16_at(5), Print::Hex02},
    {"last_error", MORVANE_MEMBER(Status, last_error), le16_at(7), Print::None},
    {"errorInfo", MORVANE_MEMBER(Status, error_info), bytes_at(9, 64), Print::None},
};

// Both the reader and the printer work from this one table, so a field's offset and its print
// style are changed in one place.
constexpr Layout kStatusLayout = {kStatusReport, kStatusLength,
                                  "morvane_hid_feature_device_status:", kLabelWidth, kStatusFields};

}  // namespace

namespace morvane::layouts {

// Exported so other code can read the status, for instance the serial number write, which treats a
// report_id of 0 as a read that failed.
constexpr report::Layout device_status = kStatusLayout;

}  // namespace morvane::layouts

extern "C" {

// Fills the caller's struct by decoding the report through the layout.
void morvane_get_device_status_ref(morvane_device *device,
                                   morvane_hid_feature_device_status *report) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::read_record_ref(device, morvane::layouts::device_status, report);
}

// The struct starts uninitialized, so after a failed read it holds whatever read_record_ref left
// in it.
morvane_hid_feature_device_status morvane_get_device_status(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_device_status status;
    morvane_get_device_status_ref(device, &status);
    return status;
}

void morvane_print_device_status(morvane_hid_feature_device_status *report) {
    MORVANE_FUNCTION_SCOPE();
    // The generic printer prints each field whose Print is not None; errorInfo is added below.
    morvane::report::print(morvane::layouts::device_status, report);
    // This check guards only the errorInfo line.
    if (report == nullptr)
        return;
    // The pad fills all 64 characters without a terminator when its text is
    // that long, so the text is bounded by its field.
    std::printf("%*s = \"%.*s\"\n", kLabelWidth, "errorInfo",
                static_cast<int>(sizeof report->error_info), report->error_info);
}

// Writes report 13 back with its 73-byte length; only a driver result of exactly 1 counts as
// success.
morvane_error_code morvane_clear_last_error(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::Buffer buffer = morvane::report::make_buffer(kStatusReport);
    return morvane_hid_set_feature_report(device, buffer.data(), kStatusLength) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

}  // extern "C"
