/** @file
 * Identity reports: what a pad is (display geometry, capabilities,
 * versions, coordinate range, contacts, serial number, error-correction
 * table) and the device identifier derived from that table. */
#ifndef MORVANE_IDENTITY_H
#define MORVANE_IDENTITY_H

#include <stdint.h>

#include "morvane-export.h"
#include "morvane-types.h"

MORVANE_EXTERN_C_BEGIN

/** Display kinds of the capabilities report. */
typedef enum morvane_display_type {
    MORVANE_DISPLAY_TYPE_NONE = 0,
    MORVANE_DISPLAY_TYPE_240X64_1X5_BLACKWHITE = 1,
    MORVANE_DISPLAY_TYPE_240X64_1X5_GRAYSCALE = 2
} morvane_display_type;

/** Card-reader kinds of the capabilities report. */
typedef enum morvane_card_reader {
    MORVANE_CARDREADER_NONE = 0,
    MORVANE_CARDREADER_HID = 1,
    MORVANE_CARDREADER_KEYBOARD_BASIC = 2,
    MORVANE_CARDREADER_KEYBOARD_PREAMBLE = 3,
    MORVANE_CARDREADER_INTERCHANGEABLE = 131,
    MORVANE_MAG_CARDREADER_HID = 1,
    MORVANE_MAG_CARDREADER_KEYBOARD = 2,
    MORVANE_MAG_CARDREADER_CHANGEABLE = 128
} morvane_card_reader;

/** Display information, report 100 (read only). Open keeps a copy in the
 * record's `display_info`. */
typedef struct morvane_hid_feature_display_info {
    uint8_t report_id;           ///< 100; 0 when the read failed
    uint16_t width;              ///< display width in pixels
    uint16_t height;             ///< display height in pixels
    uint8_t color_depth;         ///< bits per pixel of the display
    uint8_t text_width;          ///< text width, as the pad reports it
    uint8_t text_height;         ///< text height, as the pad reports it
    uint8_t region_count;        ///< number of legacy region slots
    uint8_t max_caption_length;  ///< longest button caption, in bytes
} morvane_hid_feature_display_info;

/** Capabilities, report 11 (read only): what the pad has and can do. */
typedef struct morvane_hid_capabilities {
    uint8_t report_id;                   ///< 11; 0 when the read failed
    uint16_t supported_reports;          ///< supported-report bits, as the pad sends them
    uint8_t coordinate_modes;            ///< coordinate-mode bits (the presets test them)
    uint8_t reserved1;                   ///< reserved
    morvane_display_type display_id;     ///< kind of display
    uint8_t brightness_levels;           ///< number of brightness levels
    uint8_t contrast_levels;             ///< number of contrast levels
    uint8_t color_depth;                 ///< bits per pixel of the display
    uint16_t display_width;              ///< display width in pixels
    uint16_t display_height;             ///< display height in pixels
    uint16_t digitizer_width;            ///< digitizer width
    uint16_t digitizer_height;           ///< digitizer height
    uint16_t coordinate_xmin;            ///< smallest x the pad reports
    uint16_t coordinate_xmax;            ///< largest x the pad reports
    uint16_t coordinate_ymin;            ///< smallest y the pad reports
    uint16_t coordinate_ymax;            ///< largest y the pad reports
    uint16_t calibration_xmin;           ///< smallest calibrated x
    uint16_t calibration_xmax;           ///< largest calibrated x
    uint16_t calibration_ymin;           ///< smallest calibrated y
    uint16_t calibration_ymax;           ///< largest calibrated y
    uint32_t reserved_4;                 ///< reserved
    uint32_t reserved_5;                 ///< reserved
    morvane_card_reader mag_reader_id;   ///< kind of card reader
    uint8_t reserved_6;                  ///< reserved
    uint16_t reserved_7;                 ///< reserved
    uint8_t supports_screens_resources;  ///< non-zero: device regions, screens and resources
    uint8_t reserved_9;                  ///< reserved
    uint32_t reserved_10;                ///< reserved; 16 bits on the wire, sign-extended
    uint32_t reserved_11;                ///< reserved
    uint32_t reserved_12;                ///< reserved
    uint32_t reserved_13;                ///< reserved
    uint32_t reserved_14;                ///< reserved
} morvane_hid_capabilities;

/** Version, report 22 (read only). Open keeps a copy in the record's
 * `version_info`. */
typedef struct morvane_hid_feature_version {
    uint8_t report_id;            ///< 22; 0 when the read failed
    uint8_t kernel_version[3];    ///< kernel version, three numbers
    uint8_t firmware_version[3];  ///< firmware version, three numbers
    uint16_t asic_signature;      ///< signature of the sensing chip
} morvane_hid_feature_version;

/** Coordinate range, report 23 (read only): the range of the pen
 * coordinates the pad reports. */
typedef struct morvane_hid_feature_coordinate_range {
    uint8_t report_id;  ///< 23; 0 when the read failed
    uint16_t x_min;     ///< smallest x
    uint16_t x_max;     ///< largest x
    uint16_t y_min;     ///< smallest y
    uint16_t y_max;     ///< largest y
} morvane_hid_feature_coordinate_range;

/** Contact count maximum, report 16 (read only). */
typedef struct morvane_hid_feature_contact_count_maximum {
    uint8_t report_id;          ///< 16; 0 when the read failed
    uint8_t contact_count_max;  ///< the most touch contacts the pad tracks
} morvane_hid_feature_contact_count_maximum;

/** Serial number, report 27. */
typedef struct morvane_hid_feature_serial_number {
    uint8_t report_id;  ///< 27; 0 when the read failed
    /** At most 31 characters, always NUL-terminated; an erased number reads
     * as an empty text. */
    char serial_number[32];
    uint8_t write_key_1;  ///< first byte of the write key; filled by the writer only, read as 0
    uint8_t write_key_2;  ///< second byte of the write key; filled by the writer only, read as 0
} morvane_hid_feature_serial_number;

/** Error-correction table, report 26. The device identifier is derived from
 * it. */
typedef struct morvane_hid_feature_error_correction_table {
    uint8_t report_id;   ///< 26; 0 when the read failed
    uint8_t data[2048];  ///< the table
} morvane_hid_feature_error_correction_table;

/* The operations take the device by its struct tag: this header is also
 * included by morvane-device.h before the device record is complete. */

/** Reads the display info (report 100) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_display_info morvane_get_display_info(morvane_device *device);
/** As morvane_get_display_info, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_display_info_ref(morvane_device *device,
                                              morvane_hid_feature_display_info *report);
/** Prints the members of the display info (report 100) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_display_info(morvane_hid_feature_display_info *report);

/** Reads the capabilities (report 11) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_capabilities morvane_get_capabilities(morvane_device *device);
/** As morvane_get_capabilities, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_capabilities_ref(morvane_device *device,
                                              morvane_hid_capabilities *report);
/** Prints the members of the capabilities (report 11) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_capabilities(morvane_hid_capabilities *report);

/** Reads the version (report 22) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_version morvane_get_version(morvane_device *device);
/** As morvane_get_version, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_version_ref(morvane_device *device,
                                         morvane_hid_feature_version *report);
/** Prints the members of the version (report 22) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_version(morvane_hid_feature_version *report);

/** Reads the coordinate range (report 23) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_coordinate_range
morvane_get_coordinate_range(morvane_device *device);
/** As morvane_get_coordinate_range, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_coordinate_range_ref(morvane_device *device,
                                                  morvane_hid_feature_coordinate_range *report);
/** Prints the members of the coordinate range (report 23) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_coordinate_range(morvane_hid_feature_coordinate_range *report);

/** Reads the contact count maximum (report 16) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_contact_count_maximum
morvane_get_contact_count_maximum(morvane_device *device);
/** As morvane_get_contact_count_maximum, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_contact_count_maximum_ref(
    morvane_device *device, morvane_hid_feature_contact_count_maximum *report);
/** Prints the members of the contact count maximum (report 16) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_contact_count_maximum(
    morvane_hid_feature_contact_count_maximum *report);

/** Reads the serial number (report 27) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_serial_number morvane_get_serial_number(morvane_device *device);
/** As morvane_get_serial_number, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_serial_number_ref(morvane_device *device,
                                               morvane_hid_feature_serial_number *report);
/** Prints the members of the serial number (report 27) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_serial_number(morvane_hid_feature_serial_number *report);

/** Reads the error correction table (report 26) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_error_correction_table
morvane_get_error_correction_table(morvane_device *device);
/** As morvane_get_error_correction_table, into a caller's record; blocks until the pad has
 * answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_error_correction_table_ref(
    morvane_device *device, morvane_hid_feature_error_correction_table *report);
/** Prints the members of the error correction table (report 26) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_error_correction_table(
    morvane_hid_feature_error_correction_table *report);

/** Reads the error-correction table (report 26) and derives the 16-byte
 * device identifier from it (the MD5 digest of its 2048 bytes); blocks
 * until the pad has answered.
 * @param device the open record
 * @return a new identifier (free it with morvane_free_device_uuid), or null
 * with the last-error text */
MORVANE_API uint8_t *morvane_get_device_uuid(morvane_device *device);
/** Frees an identifier of morvane_get_device_uuid.
 * @param uuid the identifier, or null */
MORVANE_API void morvane_free_device_uuid(uint8_t *uuid);
/** Prints the identifier to standard output.
 * @param uuid the identifier, or null */
MORVANE_API void morvane_print_device_uuid(uint8_t *uuid);

MORVANE_EXTERN_C_END

#endif
