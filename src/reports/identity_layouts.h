// Wire layouts of the identity reports, shared by their getters and
// printers and by the writers of the serial number and the
// error-correction table.
#pragma once

#include "reports/report_layout.h"
#include "morvane/morvane-identity.h"

namespace morvane::identity {

const report::Layout &display_info_layout();
const report::Layout &capabilities_layout();
const report::Layout &version_layout();
const report::Layout &coordinate_range_layout();
const report::Layout &contact_count_maximum_layout();
const report::Layout &serial_number_layout();
const report::Layout &error_correction_table_layout();

// Polls of the report-buffer interlock before the table is read.
inline constexpr int kErrorCorrectionInterlockPolls = 100;

}  // namespace morvane::identity
