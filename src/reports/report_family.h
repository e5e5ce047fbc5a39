// The get, _ref and set forms that every feature-report family shares,
// driven by the record's layout. Buffers live on the stack.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/log.h"
#include "device/feature_access.h"
#include "reports/report_layout.h"

namespace morvane::report {

// The longest feature report of the pad (error-correction table, display
// chunk): 2048 bytes of payload and the id.
inline constexpr size_t kMaxReportLength = 2049;

using Buffer = std::array<uint8_t, kMaxReportLength>;

// Zeroed buffer with the report id in byte 0.
inline Buffer make_buffer(uint8_t report_id) {
    Buffer buffer{};
    buffer[0] = report_id;
    return buffer;
}

// Every byte of the record zero, padding included, so a failed read gives
// the same bytes whichever form returned it.
template <class Record>
void zero_record(Record &record) {
    static_assert(std::is_trivially_copyable_v<Record>, "records are plain values");
    std::memset(static_cast<void *>(&record), 0, sizeof record);
}

// Reads the report into `buffer`; true when the driver answered exactly 1.
inline bool read_buffer(morvane_device *device, const Layout &layout, Buffer &buffer) {
    buffer.fill(0);
    buffer[0] = layout.report_id;
    return morvane_hid_get_feature_report(device, buffer.data(), layout.length) == 1;
}

// The by-value getter: an all-zero record when the read fails, after the
// level-500 line "Unable to get report: %s". The log line carries the
// calling getter's own name and place.
template <class Record>
Record get_record(morvane_device *device, const Layout &layout,
                  const char *function = __builtin_FUNCTION(), const char *file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
    Record record;
    zero_record(record);
    Buffer buffer;
    if (read_buffer(device, layout, buffer)) {
        decode(layout.fields, buffer.data(), &record);
        record.report_id = buffer[0];
    } else if (log::enabled(MORVANE_DEBUG_LEVEL_WARNING)) {
        morvane_debug_report_message(function, file, line, MORVANE_DEBUG_LEVEL_WARNING,
                                     "Unable to get report: %s", morvane_get_last_error_internal());
    }
    return record;
}

// The reader form (`_ref` functions that read themselves): zeroes the
// caller's record, fills it on success, logs nothing extra on failure.
// `report_id` is the layout's own id.
template <class Record>
void read_record_ref(morvane_device *device, const Layout &layout, Record *report) {
    zero_record(*report);
    Buffer buffer;
    if (!read_buffer(device, layout, buffer))
        return;
    decode(layout.fields, buffer.data(), report);
    report->report_id = layout.report_id;
}

// Encodes the record under the command's own report id (the record's
// `report_id` is ignored) into `buffer`.
template <class Record>
void encode_record(const Layout &layout, const Record &record, Buffer &buffer) {
    buffer.fill(0);
    encode(layout.fields, &record, buffer.data());
    buffer[0] = layout.report_id;
}

// The setter: SUCCESS when the driver answered exactly 1.
template <class Record>
morvane_error_code set_record(morvane_device *device, const Layout &layout, const Record &record) {
    Buffer buffer;
    encode_record(layout, record, buffer);
    return morvane_hid_set_feature_report(device, buffer.data(), layout.length) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

// The setter form whose exit line comes before the write goes out (output
// and peripheral configuration, calibration data). The entry and exit lines
// carry the calling setter's own name and place.
template <class Record>
morvane_error_code set_record_exit_first(morvane_device *device, const Layout &layout,
                                         const Record &record,
                                         const char *function = __builtin_FUNCTION(),
                                         const char *file = __builtin_FILE(),
                                         int line = __builtin_LINE()) {
    Buffer buffer;
    {
        log::FunctionScope scope(function, file, line);
        encode_record(layout, record, buffer);
    }
    return morvane_hid_set_feature_report(device, buffer.data(), layout.length) == 1
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

// A command without a record: report id and one value byte.
inline morvane_error_code send_byte_command(morvane_device *device, uint8_t report_id,
                                            uint8_t value) {
    uint8_t buffer[2] = {report_id, value};
    return morvane_hid_set_feature_report(device, buffer, sizeof buffer) == 1 ? MORVANE_CODE_SUCCESS
                                                                              : MORVANE_CODE_ERROR;
}

}  // namespace morvane::report
