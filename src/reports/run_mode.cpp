// The run mode (report 10), written between two report-buffer waits.
#include "base/log.h"
#include "device/feature_access.h"
#include "morvane/morvane-status.h"

namespace {

constexpr uint8_t kRunModeReport = 10;
constexpr int kRunModePolls = 500;

}  // namespace

extern "C" {

morvane_error_code morvane_set_run_mode(morvane_device *device, morvane_device_run_mode run_mode) {
    MORVANE_FUNCTION_SCOPE();
    uint8_t buffer[2] = {kRunModeReport, static_cast<uint8_t>(run_mode)};
    if (!wait_for_interlock(device, kRunModePolls, INTERLOCK_REPORTBUFFER))
        return MORVANE_CODE_ERROR;
    const morvane_error_code written =
        morvane_hid_set_feature_report(device, buffer, sizeof buffer);
    // The pad settles after every send, also one that failed.
    if (!wait_for_interlock(device, kRunModePolls, INTERLOCK_REPORTBUFFER))
        return MORVANE_CODE_ERROR;
    return written;
}

}  // extern "C"
