// Calibration start and cancel and the calibration state (report 130).
// Each waits for the pad's calibration interlock around its report.
#include <cstring>

#include "morvane/morvane-calibration.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-status.h"
#include "reports/discard_commands.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::layouts {

using report::bits_at;
using report::Field;
using report::flag_at;
using report::Print;
using report::u8_at;

namespace {

using Calibrate = morvane_hid_feature_calibrate;
constexpr Field kCalibrateFields[] = {
    {"report_id", MORVANE_MEMBER(Calibrate, report_id), u8_at(0), Print::HHU},
    {"calibration_mode", MORVANE_MEMBER(Calibrate, calibration_mode), flag_at(1, 0), Print::HHU},
    {"point", MORVANE_MEMBER(Calibrate, point), bits_at(1, 3, 5), Print::HHU},
};

}  // namespace

constexpr report::Layout calibrate_state{130, 2, "morvane_hid_feature_calibrate structure:", 24,
                                         kCalibrateFields};

}  // namespace morvane::layouts

namespace {

using namespace morvane;

constexpr int kCommandPolls = 100;
constexpr int kStatePollsBefore = 2103;
constexpr int kStatePollsAfter = 2104;

// Waits for the calibration interlock and writes report 130 with `code`.
// A failed write waits for the interlock once more before failing; the
// caller then reads the write's own failure text, not the wait's.
morvane_error_code send_calibration_command(morvane_device *device, uint8_t code) {
    uint8_t buffer[2] = {layouts::calibrate_state.report_id, code};
    if (wait_for_interlock(device, kCommandPolls, INTERLOCK_CALIBRATE) != 1)
        return MORVANE_CODE_ERROR;
    if (morvane_hid_set_feature_report(device, buffer, sizeof buffer) == 1)
        return MORVANE_CODE_SUCCESS;

    char write_failure[1024];
    std::strncpy(write_failure, morvane_get_last_error_internal(), sizeof write_failure - 1);
    write_failure[sizeof write_failure - 1] = '\0';
    wait_for_interlock(device, kCommandPolls, INTERLOCK_CALIBRATE);
    morvane_report_error_internal("%s", write_failure);
    return MORVANE_CODE_ERROR;
}

}  // namespace

extern "C" {

morvane_error_code morvane_device_calibrate(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Pending screen and region edits are dropped first; whether that
    // succeeds does not stop the calibration.
    discard_uncommitted_edits(device);
    return send_calibration_command(device, layouts::kCalibrateStart);
}

morvane_error_code morvane_device_cancel_calibrate(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return send_calibration_command(device, layouts::kCalibrateCancel);
}

// The read lasts as long as the pad keeps calibrating: it waits for the
// interlock before reading and, whatever the read gave, once more after.
morvane_hid_feature_calibrate morvane_get_calibrate_state(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (wait_for_interlock(device, kStatePollsBefore, INTERLOCK_CALIBRATE) != 1)
        return morvane_hid_feature_calibrate{};
    const auto record =
        report::get_record<morvane_hid_feature_calibrate>(device, layouts::calibrate_state);
    wait_for_interlock(device, kStatePollsAfter, INTERLOCK_CALIBRATE);
    return record;
}

void morvane_get_calibrate_state_ref(morvane_device *device,
                                     morvane_hid_feature_calibrate *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_calibrate_state(device);
}

void morvane_print_calibrate_state(morvane_hid_feature_calibrate *report) {
    MORVANE_FUNCTION_SCOPE();
    report::print(layouts::calibrate_state, report);
}

}  // extern "C"
