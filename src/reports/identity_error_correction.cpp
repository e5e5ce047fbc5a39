// The error-correction table (report 26, 2048 bytes), read once the pad's
// report buffer is free.
#include <cstdio>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-status.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::identity {

namespace {

using Table = morvane_hid_feature_error_correction_table;
constexpr report::Field kTableFields[] = {
    {"report_id", MORVANE_MEMBER(Table, report_id), report::u8_at(0), report::Print::HHU},
    {"data", MORVANE_MEMBER(Table, data), report::bytes_at(1, 2048), report::Print::None},
};

// The report is 2049 bytes on the wire: the report-id byte followed by the 2048 table bytes. The
// printed label width is 10.
constexpr report::Layout kTable{
    26, 2049, "morvane_hid_feature_error_correction_table structure:", 10, kTableFields};

constexpr int kBytesPerLine = 20;

}  // namespace

}  // namespace morvane::identity

namespace morvane::layouts {

constexpr report::Layout error_correction_table = identity::kTable;

}  // namespace morvane::layouts

using namespace morvane;

extern "C" {

// If the interlock wait gives up, the result is a zeroed table. Its report_id of 0 is how callers,
// such as the device UUID code, tell that nothing was read.
morvane_hid_feature_error_correction_table morvane_get_error_correction_table(
    morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // The wait leaves its own error text; no read and no further line.
    if (!wait_for_interlock(device, layouts::kErrorCorrectionInterlockPolls,
                            INTERLOCK_REPORTBUFFER))
        return morvane_hid_feature_error_correction_table{};
    return report::get_record<morvane_hid_feature_error_correction_table>(
        device, layouts::error_correction_table);
}

// Overwrites *report with the by-value result, so report must point to a writable record.
void morvane_get_error_correction_table_ref(morvane_device *device,
                                            morvane_hid_feature_error_correction_table *report) {
    MORVANE_FUNCTION_SCOPE();
    *report = morvane_get_error_correction_table(device);
}

void morvane_print_error_correction_table(morvane_hid_feature_error_correction_table *report) {
    MORVANE_FUNCTION_SCOPE();
    // The header prints before the null check, so a null record still gets its header line
    // followed by NULL.
    const report::Layout &layout = layouts::error_correction_table;
    report::print_header(layout.header);
    if (report == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    // Index 0 of kTableFields is report_id. The data bytes are marked Print::None and are dumped
    // by the loop below instead.
    report::print_field(layout.fields[0], layout.label_width, report);
    std::printf("     data =\n");
    for (size_t i = 0; i < sizeof report->data; ++i) {
        std::printf("%02x ", report->data[i]);
        // Prints twenty bytes per line: 2048 bytes make 102 full lines and a last line of 8 bytes,
        // closed by the newline after the loop.
        if ((i + 1) % identity::kBytesPerLine == 0)
            std::printf("\n");
    }
    std::printf("\n");
}

}  // extern "C"
