// Second-generation maintenance, all carried in report 230: tuning, abort,
// reboot, tuning status, product id, hardware configuration and the
// hardware GUID. A query is a request followed by a separate read of
// report 230 for the pad's reply. Any nonzero driver result counts as
// success here.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/feature_access.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-maintenance.h"

namespace {

// Every request and every reply uses this one feature report, and byte 0 of each buffer carries
// 230 so the driver knows which report to send or fetch.
constexpr uint8_t kMaintenanceReport = 230;
// This length counts the report-id byte, so bytes 1 to 68 are free for a command and its
// arguments.
constexpr size_t kMaintenanceLength = 69;

using Report = std::array<uint8_t, kMaintenanceLength>;

// Command bytes, from byte 1 on.
constexpr std::array<uint8_t, 3> kStartTuning = {'T', 'T', '+'};
constexpr std::array<uint8_t, 3> kAbortTuning = {'T', 'T', '-'};
constexpr std::array<uint8_t, 3> kReboot = {'R', 'R', 'B'};
constexpr std::array<uint8_t, 3> kTuningStatus = {'T', 'T', '5'};
// The product-id command; with product id 0 it is the hardware
// configuration query.
constexpr std::array<uint8_t, 1> kProductId = {205};
constexpr std::array<uint8_t, 1> kReadGuid = {'u'};
constexpr std::array<uint8_t, 3> kWriteGuid = {'u', 'I', 'D'};

// put2 writes the low byte first, so pid 0x1234 goes out as 0x34 at byte 5 and 0x12 at byte 6.
constexpr int kProductIdByte = 5;  // little-endian, bytes 5-6
constexpr size_t kGuidByte = 4;    // bytes 4-19, request and reply

// Reply bytes.
constexpr size_t kCommandIdByte = 1;
constexpr size_t kTuningByte = 2;
constexpr size_t kGainByte = 3;
constexpr size_t kConfigurationByte = 2;
// The tuning byte packs three values: bit 0 is the mode, bit 1 is the abort flag, and bits 2 to 7
// hold the state.
constexpr uint8_t kTuningModeBit = 0x01;
constexpr uint8_t kTuningAbortedBit = 0x02;
constexpr int kTuningStateShift = 2;

// A zeroed request with the command bytes from byte 1.
template <size_t N>
Report request(const std::array<uint8_t, N> &command) {
    // The report is value-initialized, so every byte past the command goes out as zero. The
    // hardware configuration query relies on this to send product id 0.
    Report report{};
    report[0] = kMaintenanceReport;
    std::copy(command.begin(), command.end(), report.begin() + 1);
    return report;
}

// The failure lines carry the calling command's own name and place.
struct Caller {
    const char *function;
    const char *file;
    int line;
};

// This selects which of the two failure texts log_failure writes.
enum class Failed { kSet, kGet };

void log_failure(const Caller &caller, Failed failed) {
    // Returning before the message is built keeps the last-error lookup and formatting off the
    // path when warnings are disabled.
    if (!morvane::log::enabled(MORVANE_DEBUG_LEVEL_WARNING))
        return;
    if (failed == Failed::kSet)
        morvane_debug_report_message(caller.function, caller.file, caller.line,
                                     MORVANE_DEBUG_LEVEL_WARNING, "Unable to set report: %s",
                                     morvane_get_last_error_internal());
    else
        morvane_debug_report_message(caller.function, caller.file, caller.line,
                                     MORVANE_DEBUG_LEVEL_WARNING, "Unable to get report: %s",
                                     morvane_get_last_error_internal());
}

bool send(morvane_device *device, Report &report, const Caller &caller) {
    // The full 69-byte buffer goes to the driver, whatever the command's length.
    if (morvane_hid_set_feature_report(device, report.data(), report.size()) != MORVANE_CODE_ERROR)
        return true;
    log_failure(caller, Failed::kSet);
    return false;
}

// The default arguments are evaluated at each call site. A call from morvane_genII_tune therefore
// logs that function, file and line, not this helper's.
morvane_error_code command(morvane_device *device, Report report,
                           const char *function = __builtin_FUNCTION(),
                           const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    return send(device, report, Caller{function, file, line}) ? MORVANE_CODE_SUCCESS
                                                              : MORVANE_CODE_ERROR;
}

// Sends the request, then reads the pad's reply into `reply`.
bool query(morvane_device *device, Report request, Report &reply,
           const char *function = __builtin_FUNCTION(), const char *file = __builtin_FILE(),
           int line = __builtin_LINE()) {
    const Caller caller{function, file, line};
    if (!send(device, request, caller))
        return false;
    // The reply buffer is cleared and given the report id before the read. The read then starts
    // from a known buffer whose byte 0 names the report to fetch.
    reply.fill(0);
    reply[0] = kMaintenanceReport;
    // A failed set has already returned, so no reply is ever read for a request the pad did not
    // get.
    if (morvane_hid_get_feature_report(device, reply.data(), reply.size()) != MORVANE_CODE_ERROR)
        return true;
    log_failure(caller, Failed::kGet);
    return false;
}

}  // namespace

extern "C" {

// No reply is read here. Success means only that the set-feature call did not fail, not that
// tuning started.
morvane_error_code morvane_genII_tune(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return command(device, request(kStartTuning));
}

morvane_error_code morvane_genII_abort_tune(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return command(device, request(kAbortTuning));
}

morvane_error_code morvane_genII_reboot(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return command(device, request(kReboot));
}

morvane_hid_feature_tuning_status morvane_genII_get_tuning_status(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // The status is value-initialized, so a failed query returns all zeros. A report_id of 0 is
    // the only failure sign this function gives.
    morvane_hid_feature_tuning_status status{};
    Report reply;
    if (!query(device, request(kTuningStatus), reply))
        return status;
    // For example, a tuning byte of 0x0B has the mode bit set (0x0B & 0x01), the abort bit set
    // (0x0B & 0x02), and state 0x0B >> 2 = 2.
    const uint8_t tuning = reply[kTuningByte];
    status.report_id = reply[0];
    status.command_id = reply[kCommandIdByte];
    status.tuning_mode = tuning & kTuningModeBit;
    status.tuning_aborted = tuning & kTuningAbortedBit;
    status.tuning_state = static_cast<morvane_tuning_state>(tuning >> kTuningStateShift);
    status.gain_setting = reply[kGainByte];
    return status;
}

morvane_error_code morvane_genII_set_device_pid(morvane_device *device, uint16_t pid) {
    MORVANE_FUNCTION_SCOPE();
    Report report = request(kProductId);
    // The id is written after request() has filled the command, so byte 1 keeps the command and
    // only bytes 5 and 6 change.
    morvane::put2(report.data(), kProductIdByte, pid);
    // The attempt is logged at warning level before the send, so it shows even when the send then
    // fails.
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Attempting to set PID: %u",
                static_cast<unsigned>(pid));
    return command(device, report);
}

// Returns -1 when the request or the read fails; otherwise returns the reply's byte 2, a value
// from 0 to 255.
int morvane_genII_query_hardware_configuration(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    Report reply;
    // request() leaves bytes 5 and 6 zeroed, so this is the product-id command with product id 0,
    // which the pad treats as the configuration query.
    if (!query(device, request(kProductId), reply))
        return -1;
    return reply[kConfigurationByte];
}

morvane_hid_feature_guid morvane_genII_get_hardware_GUID(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // The GUID stays zeroed on failure, and its report_id of 0 tells the caller that no GUID was
    // read.
    morvane_hid_feature_guid guid{};
    Report reply;
    if (!query(device, request(kReadGuid), reply))
        return guid;
    guid.report_id = reply[0];
    // Copies exactly sizeof guid.guid bytes, starting at reply byte 4.
    std::memcpy(guid.guid, reply.data() + kGuidByte, sizeof guid.guid);
    return guid;
}

morvane_error_code morvane_genII_set_hardware_GUID(morvane_device *device,
                                                   morvane_hid_feature_guid guid) {
    MORVANE_FUNCTION_SCOPE();
    Report report = request(kWriteGuid);
    // This uses the same offset as the read, so a GUID read and then written back lands in the
    // same bytes.
    std::memcpy(report.data() + kGuidByte, guid.guid, sizeof guid.guid);
    return command(device, report);
}

}  // extern "C"
