/** @file
 * Firmware download, serial and error-table writes, second-generation maintenance and simulated pen
 * input. */
#ifndef MORVANE_MAINTENANCE_H
#define MORVANE_MAINTENANCE_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-identity.h"

MORVANE_EXTERN_C_BEGIN

/** One page of a firmware image, report 25 (write only). The caller splits
 * the image into pages and computes each page's checksum. */
typedef struct morvane_hid_feature_firmware_download {
    uint8_t report_id;  ///< ignored; the report goes out as 25
    uint32_t address;   ///< the page's address in the pad's memory
    uint8_t data[128];  ///< the page
    uint8_t checksum;   ///< the page's checksum, computed by the caller
} morvane_hid_feature_firmware_download;

/** Firmware download status, report 29 (write only). */
typedef struct morvane_hid_feature_download_command_status {
    uint8_t report_id;        ///< ignored; the report goes out as 29
    uint16_t command_status;  ///< the download command status
} morvane_hid_feature_download_command_status;

/** States of a tuning run (morvane_genII_get_tuning_status). */
typedef enum morvane_tuning_state {
    MORVANE_LOCATION_1_STYLUS_DOWN = 0,
    MORVANE_LOCATION_1_STYLUS_UP = 1,
    MORVANE_LOCATION_2_STYLUS_DOWN = 2,
    MORVANE_LOCATION_2_STYLUS_UP = 3
} morvane_tuning_state;

/** The tuning-status reply of report 230 (morvane_genII_get_tuning_status). */
typedef struct morvane_hid_feature_tuning_status {
    uint8_t report_id;                  ///< 230; 0 when the request or the reply failed
    uint8_t command_id;                 ///< the command the reply answers
    uint8_t tuning_mode;                ///< the pad's tuning-mode bit, 0 or 1
    uint8_t tuning_aborted;             ///< 0 or 2: the pad's abort bit, kept in place
    morvane_tuning_state tuning_state;  ///< state of the tuning run
    uint8_t gain_setting;               ///< the gain setting
} morvane_hid_feature_tuning_status;

/** The hardware GUID carried in report 230. */
typedef struct morvane_hid_feature_guid {
    uint8_t report_id;  ///< 230 in a reply, 0 when it failed; ignored on writing
    uint8_t guid[16];   ///< the GUID bytes
} morvane_hid_feature_guid;

/** Where simulated pen input touches the pad (morvane_simulate_pen_input). */
typedef struct morvane_pen_coordinate {
    uint8_t report_id;        ///< ignored
    uint8_t coordinate_type;  ///< coordinate type, sent as the pad takes it
    uint16_t x;               ///< x
    uint16_t y;               ///< y
    uint8_t pen_down;         ///< non-zero: the tip is down
} morvane_pen_coordinate;

/** Writes one page of a firmware image (report 25) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_firmware(morvane_device *device,
                                                    morvane_hid_feature_firmware_download report);
/** Writes the firmware download status (report 29) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_firmware_download_status(
    morvane_device *device, morvane_hid_feature_download_command_status report);

/** Writes the pad's serial number (report 27): waits for the pad's region
 * interlock, discards pending screen and region changes and writes in
 * command mode; afterwards the pad runs in command mode when it was idle,
 * else in pen mode. Blocks until the pad has answered every step.
 * @param device the open record
 * @param serial_number the text; a null text is refused
 * @param len the most characters to write; at most 31 are written, fewer
 * when the text ends earlier
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_serial_number(morvane_device *device,
                                                         const char *serial_number,
                                                         unsigned int len);
/** Writes the error-correction table (report 26): discards pending screen
 * and region changes and writes in command mode once the pad's report
 * buffer is free; afterwards the pad runs in pen mode. Blocks until the pad
 * has answered every step. A new table changes the device identifier
 * derived from it.
 * @param device the open record
 * @param table the table (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_error_correction(
    morvane_device *device, morvane_hid_feature_error_correction_table table);

/** Starts a tuning run (report 230); blocks until the pad has answered.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_genII_tune(morvane_device *device);
/** Aborts a tuning run (report 230); blocks until the pad has answered.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_genII_abort_tune(morvane_device *device);
/** Reboots the pad (report 230); blocks until the pad has answered. The
 * pad goes away and comes back.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_genII_reboot(morvane_device *device);
/** Asks for the tuning status (report 230, request and reply); blocks until
 * the pad has answered.
 * @param device the open record
 * @return the status; all zero when the request or the reply fails */
MORVANE_API morvane_hid_feature_tuning_status
morvane_genII_get_tuning_status(morvane_device *device);
/** Sets the pad's USB product id (report 230); blocks until the pad has
 * answered.
 * @param device the open record
 * @param pid the product id
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_genII_set_device_pid(morvane_device *device, uint16_t pid);
/** Asks for the hardware configuration (report 230, request and reply);
 * blocks until the pad has answered.
 * @param device the open record
 * @return the configuration byte 0 to 255, or -1 when the request or the
 * reply fails */
MORVANE_API int morvane_genII_query_hardware_configuration(morvane_device *device);
/** Asks for the hardware GUID (report 230, request and reply); blocks
 * until the pad has answered.
 * @param device the open record
 * @return the GUID; all zero when the request or the reply fails */
MORVANE_API morvane_hid_feature_guid morvane_genII_get_hardware_GUID(morvane_device *device);
/** Writes the hardware GUID (report 230); blocks until the pad has
 * answered.
 * @param device the open record
 * @param guid the GUID
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_genII_set_hardware_GUID(morvane_device *device,
                                                               morvane_hid_feature_guid guid);

/** Makes the pad report pen input at a coordinate, as if the pen touched
 * it there (report 253); blocks until the pad has answered.
 * @param device the open record
 * @param coordinate where the pen touches; must not be null
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_simulate_pen_input(morvane_device *device,
                                                          morvane_pen_coordinate *coordinate);

MORVANE_EXTERN_C_END

#endif
