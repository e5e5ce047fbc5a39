// The firmware interlock wait and the process-wide legacy-firmware switch.
#include <atomic>

#include "base/log.h"
#include "base/sleep_hook.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-status.h"

namespace {

// Legacy firmware has no interlock flags: every wait succeeds at once. An
// atomic, so a switch made while other threads wait is seen whole.
std::atomic<uint8_t> use_legacy_firmware{0};

constexpr unsigned kPollSleepUs = 1000;

// The six lock flags as the composed word: bit n is interlock_types 1 << n.
int interlock_word(const morvane_hid_feature_device_status &status) {
    return (status.all_output_commands_locked ? INTERLOCK_REPORTBUFFER : 0) |
           (status.operating_mode_commands_locked ? INTERLOCK_OPERATINGMODE : 0) |
           (status.region_commands_locked ? INTERLOCK_REGION : 0) |
           (status.screen_commands_locked ? INTERLOCK_SCREEN : 0) |
           (status.display_commands_locked ? INTERLOCK_DISPLAY : 0) |
           (status.calibration_commands_locked ? INTERLOCK_CALIBRATE : 0);
}

}  // namespace

extern "C" {

// Logs no entry line, only its exit, and nothing at all in legacy mode.
int wait_for_interlock(morvane_device *device, int sleep, int lockFlags) {
    if (use_legacy_firmware.load(std::memory_order_relaxed) != 0)
        return 1;

    int remaining = sleep;
    int flags = 0;
    while (remaining > 0) {
        morvane_hid_feature_device_status status;
        morvane_get_device_status_ref(device, &status);
        if (status.report_id == 0) {
            // A pad that cannot tell its state does not hold the command up.
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE,
                        "Unable to read device status while waiting for firmware interlock, "
                        "treating it as clear: %s",
                        morvane_get_last_error_internal());
        }
        flags = interlock_word(status);
        if ((lockFlags & flags) == 0) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                        "Firmware interlock successfully waited for, sleep: %u, requested "
                        "interlock: %u, returned status: %u, took: %u",
                        static_cast<unsigned>(sleep), static_cast<unsigned>(lockFlags),
                        static_cast<unsigned>(flags), static_cast<unsigned>(sleep - remaining));
            MORVANE_LOG_LEAVE();
            return 1;
        }
        morvane::sleep_us(kPollSleepUs);
        --remaining;
    }
    MORVANE_REPORT_ERROR(
        "Problem waiting for firmware interlock: device didn't respond in time, sleep: %u, "
        "requested interlock: %u, Returned status: %u",
        static_cast<unsigned>(sleep), static_cast<unsigned>(lockFlags),
        static_cast<unsigned>(flags));
    MORVANE_LOG_LEAVE();
    return 0;
}

void morvane_set_legacy_firmware(int version, char legacy) {
    MORVANE_FUNCTION_SCOPE();
    (void)version;
    use_legacy_firmware.store(static_cast<uint8_t>(legacy), std::memory_order_relaxed);
}

}  // extern "C"
