// Writing the pad's error-correction table (report 26). The device
// identifier is derived from this table, so it changes with the write; an
// open record keeps the identifier it read at open.
#include "base/log.h"
#include "morvane/morvane-maintenance.h"
#include "morvane/morvane-status.h"
#include "reports/discard_commands.h"
#include "reports/maintenance_internal.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace {

// The pad may take a long time to free its report buffer before a table.
constexpr int kReportBufferPolls = 2200;

}  // namespace

using namespace morvane;

extern "C" {

morvane_error_code morvane_set_error_correction(morvane_device *device,
                                                morvane_hid_feature_error_correction_table table) {
    MORVANE_FUNCTION_SCOPE();
    const report::Layout &layout = layouts::error_correction_table;
    report::Buffer buffer;
    report::encode_record(layout, table, buffer);

    // Neither step stops the write: the interlock wait below decides.
    discard_uncommitted_edits(device);
    morvane_set_run_mode(device, MORVANE_RUNMODE_COMMAND);

    if (!wait_for_interlock(device, kReportBufferPolls, INTERLOCK_REPORTBUFFER)) {
        maintenance::restore_run_mode_after_failure(device, MORVANE_RUNMODE_PEN);
        return MORVANE_CODE_ERROR;
    }
    if (morvane_hid_set_feature_report(device, buffer.data(), layout.length) != 1) {
        maintenance::restore_run_mode_after_failure(device, MORVANE_RUNMODE_PEN);
        return MORVANE_CODE_ERROR;
    }
    morvane_set_run_mode(device, MORVANE_RUNMODE_PEN);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
