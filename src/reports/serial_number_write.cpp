// Writing the pad's serial number (report 27): the pad must have no
// pending display edits and runs in command mode for the write.
#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "build_config.h"
#include "morvane/morvane-maintenance.h"
#include "morvane/morvane-status.h"
#include "reports/discard_commands.h"
#include "reports/maintenance_internal.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::maintenance {

SerialWriteKey serial_write_key() {
    return SerialWriteKey{static_cast<uint8_t>(MORVANE_SERIAL_WRITE_KEY_0),
                          static_cast<uint8_t>(MORVANE_SERIAL_WRITE_KEY_1)};
}

namespace {

// At most 31 characters: byte 32 of the field always goes out as 0.
constexpr size_t kMaxSerialCharacters = 31;
constexpr size_t kWriteKeyFirstByte = 33;
constexpr size_t kWriteKeySecondByte = 34;
constexpr int kRegionInterlockPolls = 100;

// The whole report: the text, zero-padded, and the write key.
report::Buffer serial_number_report(const char *text, unsigned int len) {
    // Never past the end of the caller's text, whatever `len` claims.
    const size_t n = strnlen(text, std::min<size_t>(len, kMaxSerialCharacters));
    morvane_hid_feature_serial_number record{};
    std::memcpy(record.serial_number, text, n);
    const SerialWriteKey key = serial_write_key();
    record.write_key_1 = key.first;
    record.write_key_2 = key.second;

    report::Buffer buffer;
    report::encode_record(layouts::serial_number, record, buffer);
    buffer[kWriteKeyFirstByte] = record.write_key_1;
    buffer[kWriteKeySecondByte] = record.write_key_2;
    return buffer;
}

// The mode the pad runs in after the write: command mode when it reported
// idle, pen mode otherwise (also when its status could not be read).
morvane_device_run_mode mode_after_write(morvane_device *device) {
    morvane_hid_feature_device_status status;
    morvane_get_device_status_ref(device, &status);
    return status.report_id != 0 && status.is_idle ? MORVANE_RUNMODE_COMMAND : MORVANE_RUNMODE_PEN;
}

}  // namespace

}  // namespace morvane::maintenance

using namespace morvane;

extern "C" {

morvane_error_code morvane_set_serial_number(morvane_device *device, const char *serial_number,
                                             unsigned int len) {
    MORVANE_FUNCTION_SCOPE();
    if (serial_number == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_set_serial_number was null.");
        return MORVANE_CODE_ERROR;
    }
    report::Buffer buffer = maintenance::serial_number_report(serial_number, len);
    const report::Layout &layout = layouts::serial_number;

    if (!wait_for_interlock(device, maintenance::kRegionInterlockPolls, INTERLOCK_REGION))
        return MORVANE_CODE_ERROR;
    if (discard_uncommitted_edits(device) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    const morvane_device_run_mode mode_after = maintenance::mode_after_write(device);
    if (morvane_set_run_mode(device, MORVANE_RUNMODE_COMMAND) != MORVANE_CODE_SUCCESS) {
        // The switch may have gone half through: never leave the pad
        // without pen input.
        maintenance::restore_run_mode_after_failure(device, MORVANE_RUNMODE_PEN);
        return MORVANE_CODE_ERROR;
    }
    const bool written = morvane_hid_set_feature_report(device, buffer.data(), layout.length) == 1;
    if (written) {
        morvane_set_run_mode(device, mode_after);
        return MORVANE_CODE_SUCCESS;
    }
    maintenance::restore_run_mode_after_failure(device, mode_after);
    return MORVANE_CODE_ERROR;
}

}  // extern "C"
