/** @file
 * Device status (report 13), the interlock wait, the legacy-firmware
 * switch and the run mode (report 10). */
#ifndef MORVANE_STATUS_H
#define MORVANE_STATUS_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/** Device status, report 13: the pad's own state, its interlock flags
 * (what it cannot take at the moment) and its last firmware error. Flags
 * are 0 or 1. */
typedef struct morvane_hid_feature_device_status {
    uint8_t report_id;                       ///< 13; 0 when the read failed
    uint8_t is_initializing;                 ///< flag: the pad is still starting up
    uint8_t is_idle;                         ///< flag: the pad is idle
    uint8_t calibration_required;            ///< flag: the pad needs a calibration
    uint8_t is_calibrating;                  ///< flag: a calibration is under way
    uint8_t all_output_commands_locked;      ///< interlock: INTERLOCK_REPORTBUFFER
    uint8_t operating_mode_commands_locked;  ///< interlock: INTERLOCK_OPERATINGMODE
    uint8_t region_commands_locked;          ///< interlock: INTERLOCK_REGION
    uint8_t screen_commands_locked;          ///< interlock: INTERLOCK_SCREEN
    uint8_t display_commands_locked;         ///< interlock: INTERLOCK_DISPLAY
    uint8_t calibration_commands_locked;     ///< interlock: INTERLOCK_CALIBRATE
    uint8_t reserved1;                       ///< reserved
    uint16_t reserved2;                      ///< reserved
    uint16_t last_error;                     ///< the pad's last error code
    /** The pad's last error text; NUL-padded, not terminated when all 64
     * characters are used. */
    char error_info[64];
} morvane_hid_feature_device_status;

/** Interlock flags of the status report: what the pad is still busy with. */
typedef enum interlock_types {
    INTERLOCK_REPORTBUFFER = 1,
    INTERLOCK_OPERATINGMODE = 2,
    INTERLOCK_REGION = 4,
    INTERLOCK_SCREEN = 8,
    INTERLOCK_DISPLAY = 16,
    INTERLOCK_CALIBRATE = 32
} interlock_types;

/** Run modes of morvane_set_run_mode. */
typedef enum morvane_device_run_mode {
    MORVANE_RUNMODE_COMMAND = 0,
    MORVANE_RUNMODE_TOUCH = 1,
    MORVANE_RUNMODE_PEN = 2,
    MORVANE_RUNMODE_AUTOTOUCH = 4,
    MORVANE_RUNMODE_TOUCHSINGLE = 8,
    MORVANE_RUNMODE_TOUCHSTREAM = 10,
    MORVANE_RUNMODE_PENSINGLE = 16,
    MORVANE_RUNMODE_PENSTREAM = 18,
    MORVANE_RUNMODE_PENCONTINUOUS = 20
} morvane_device_run_mode;

/** Reads the device status (report 13) from the pad; blocks until it
 * answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_device_status morvane_get_device_status(morvane_device *device);
/** As morvane_get_device_status, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_device_status_ref(morvane_device *device,
                                               morvane_hid_feature_device_status *report);
/** Prints the members of the device status (report 13) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_device_status(morvane_hid_feature_device_status *report);
/** Clears the pad's own last error by writing an empty status report;
 * blocks until the pad has answered.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_clear_last_error(morvane_device *device);

/** Polls the device status until none of `lockFlags` is set.
 * Library-internal. Blocks for up to `sleep` polls.
 * @param device the open record
 * @param sleep the most status reads
 * @param lockFlags interlock_types flags to wait for
 * @return 1 when the flags cleared (or the status cannot be read, or legacy
 * firmware is set), 0 with the last-error text otherwise */
MORVANE_API int wait_for_interlock(morvane_device *device, int sleep, int lockFlags);
/** Process-wide: with `legacy` non-zero, commands no longer wait for the
 * interlock flags (firmware without them).
 * @param version not used
 * @param legacy 1 for legacy firmware, 0 for current firmware */
MORVANE_API void morvane_set_legacy_firmware(int version, char legacy);

/** Switches the pad's run mode (report 10); waits for the pad's report
 * buffer interlock before and after the write and blocks until the pad has
 * answered.
 * @param device the open record
 * @param run_mode the mode
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_run_mode(morvane_device *device,
                                                    morvane_device_run_mode run_mode);

MORVANE_EXTERN_C_END

#endif
