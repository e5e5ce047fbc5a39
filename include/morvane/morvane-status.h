/* Device status (report 13), the interlock wait, the legacy-firmware
 * switch and the run mode (report 10). */
#ifndef MORVANE_STATUS_H
#define MORVANE_STATUS_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

typedef struct morvane_hid_feature_device_status {
    uint8_t report_id;
    uint8_t is_initializing;
    uint8_t is_idle;
    uint8_t calibration_required;
    uint8_t is_calibrating;
    uint8_t all_output_commands_locked;
    uint8_t operating_mode_commands_locked;
    uint8_t region_commands_locked;
    uint8_t screen_commands_locked;
    uint8_t display_commands_locked;
    uint8_t calibration_commands_locked;
    uint8_t reserved1;
    uint16_t reserved2;
    uint16_t last_error;
    char error_info[64];
} morvane_hid_feature_device_status;

typedef enum interlock_types {
    INTERLOCK_REPORTBUFFER = 1,
    INTERLOCK_OPERATINGMODE = 2,
    INTERLOCK_REGION = 4,
    INTERLOCK_SCREEN = 8,
    INTERLOCK_DISPLAY = 16,
    INTERLOCK_CALIBRATE = 32
} interlock_types;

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

MORVANE_API morvane_hid_feature_device_status morvane_get_device_status(morvane_device *device);
MORVANE_API void morvane_get_device_status_ref(morvane_device *device,
                                               morvane_hid_feature_device_status *report);
MORVANE_API void morvane_print_device_status(morvane_hid_feature_device_status *report);
MORVANE_API morvane_error_code morvane_clear_last_error(morvane_device *device);

/* Internal: 1 when none of `lockFlags` is set within `sleep` polls. */
MORVANE_API int wait_for_interlock(morvane_device *device, int sleep, int lockFlags);
MORVANE_API void morvane_set_legacy_firmware(int version, char legacy);

MORVANE_API morvane_error_code morvane_set_run_mode(morvane_device *device,
                                                    morvane_device_run_mode run_mode);

MORVANE_EXTERN_C_END

#endif
