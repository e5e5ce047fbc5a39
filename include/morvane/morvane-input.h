/** @file
 * Parsed input reports, button synthesis and the input and hot-plug
 * callbacks. */
#ifndef MORVANE_INPUT_H
#define MORVANE_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-list.h"
#include "morvane-regions.h"

MORVANE_EXTERN_C_BEGIN

/** What a hot-plug callback reports. */
typedef enum morvane_hotplug_type {
    MORVANE_HOTPLUG_ATTACHED = 0,
    MORVANE_HOTPLUG_DETACHED = 1
} morvane_hotplug_type;

/** Kind of converter values in report 3. */
typedef enum morvane_adc_data_type {
    MORVANE_ADC_DATA_TYPE_SCAN = 2,
    MORVANE_ADC_DATA_TYPE_CHANNEL = 3
} morvane_adc_data_type;

/** Card format of a card swipe. */
typedef enum morvane_cardswipe_type {
    MORVANE_CARDSWIPE_TYPE_FINANCIAL = 1,
    MORVANE_CARDSWIPE_TYPE_IDENTIFICATION = 2,
    MORVANE_CARDSWIPE_TYPE_UNKNOWN = 255
} morvane_cardswipe_type;

/** Status of one track of a card swipe. */
typedef enum morvane_cardswipe_track_status {
    MORVANE_CARDSWIPE_STATUS_VALID = 0,
    MORVANE_CARDSWIPE_STATUS_PARITY_ERROR = 1,
    MORVANE_CARDSWIPE_STATUS_UNKNOWN_FORMAT = 16,
    MORVANE_CARDSWIPE_STATUS_CORRUPT = 17
} morvane_cardswipe_track_status;

typedef union morvane_sample_info {
    struct {
        uint8_t down;
        uint8_t reserved1;
        uint8_t data_source;
        uint8_t reserved2;
    } common;
    struct {
        uint8_t tip_switch;
        uint8_t reserved1;
        uint8_t data_source;
        uint8_t reserved2;
    } pen;
    struct {
        uint8_t contact;
        uint8_t contact_id;
        uint8_t reserved1;
        uint8_t data_source;
        uint8_t reserved2;
    } touch;
} morvane_sample_info;

typedef struct morvane_hid_input_type {
    uint8_t report_id;
} morvane_hid_input_type;

typedef struct morvane_hid_input_coordinate {
    uint8_t report_id;
    morvane_sample_info sample_info;
    uint16_t x;
    uint16_t y;
} morvane_hid_input_coordinate;

typedef struct morvane_hid_input_extended_coordinate {
    uint8_t report_id;
    morvane_sample_info sample_info;
    uint16_t x;
    uint16_t y;
    uint8_t region;
} morvane_hid_input_extended_coordinate;

typedef struct morvane_hid_input_scan_values {
    morvane_sample_info sample_info;
    uint16_t x_max;
    uint16_t x_min;
    uint16_t y_max;
    uint16_t y_min;
} morvane_hid_input_scan_values;

typedef struct morvane_hid_input_channel_values {
    uint8_t channel_number;
    uint16_t sample1;
    uint16_t sample2;
    uint16_t sample3;
    uint16_t sample4;
} morvane_hid_input_channel_values;

typedef struct morvane_hid_input_adc_values {
    uint8_t report_id;
    morvane_adc_data_type data_type;
    union {
        morvane_hid_input_scan_values scan_values;
        morvane_hid_input_channel_values channel_values;
    } adc_data;
} morvane_hid_input_adc_values;

typedef struct morvane_hid_input_card_swipe {
    uint8_t report_id;
    morvane_cardswipe_type card_format;
    morvane_cardswipe_track_status track1_status;
    morvane_cardswipe_track_status track2_status;
    morvane_cardswipe_track_status track3_status;
    uint8_t track1[79];
    uint8_t track2[40];
    uint8_t track3[107];
} morvane_hid_input_card_swipe;

typedef struct morvane_hid_input_debug_coordinate {
    uint8_t report_id;
    morvane_sample_info sample_info;
    uint16_t offset;
    uint16_t x_max;
    uint16_t x_min;
    uint16_t y_max;
    uint16_t y_min;
    uint16_t x_errcor;
    uint16_t y_errcor;
    uint16_t x_mapped;
    uint16_t y_mapped;
    uint8_t region;
} morvane_hid_input_debug_coordinate;

typedef struct morvane_hid_input_button {
    uint8_t report_id;
    uint16_t x;
    uint16_t y;
    morvane_device_region_info *region;
} morvane_hid_input_button;

/** Report 250: the pen came down on a button region. */
typedef morvane_hid_input_button morvane_hid_input_button_down;
/** Report 251: the pen moved on a button region with the tip down. */
typedef morvane_hid_input_button morvane_hid_input_button_move;
/** Report 252: the pen left the button region where the press began. */
typedef morvane_hid_input_button morvane_hid_input_button_up;
/** Report 253: the tip was lifted on a button region. */
typedef morvane_hid_input_button morvane_hid_input_button_press;

typedef union morvane_input_report {
    morvane_hid_input_type type;
    morvane_hid_input_coordinate coordinate;
    morvane_hid_input_extended_coordinate extended_coordinate;
    morvane_hid_input_adc_values adc_values;
    morvane_hid_input_card_swipe card_swipe;
    morvane_hid_input_debug_coordinate debug_coordinate;
    morvane_hid_input_button_down button_down;
    morvane_hid_input_button_move button_move;
    morvane_hid_input_button_up button_up;
    morvane_hid_input_button_press button_press;
} morvane_input_report;

/** Called on the thread that reads the device (inside morvane_device_read,
 * on the read-until-done thread, or on a driver's own thread), once per
 * parsed report. The report, the raw bytes and the region a button event
 * points to are valid during the call only. The callbacks of one report are
 * those registered when its delivery began; a callback may unregister itself
 * or close its device, and once a close has begun no further callback of
 * that report is called.
 * @param device the record the report came from
 * @param report the parsed report
 * @param report_id the parsed report's id (a raw report 2 on a button
 * arrives as 250 to 253)
 * @param buffer the raw report
 * @param length number of raw bytes */
typedef void (*morvane_input_callback)(morvane_device *device, morvane_input_report *report,
                                       uint8_t report_id, uint8_t *buffer, uint32_t length);
/** Called on the thread of the driver that saw the change (the Linux
 * hot-plug thread, the Windows device thread, a remote driver's notice
 * thread); it may call back into the library.
 * @param type MORVANE_HOTPLUG_ATTACHED or MORVANE_HOTPLUG_DETACHED
 * @param path the pad's path in the form its driver uses for `path` */
typedef void (*morvane_hotplug_callback)(morvane_hotplug_type type, const char *path);

/** Adds an input callback to an open device. On a record that is not open
 * nothing is stored, a warning is logged and the last-error text is set. A
 * callback registered twice is called twice.
 * @param device the open record
 * @param callback the callback */
MORVANE_API void morvane_register_input_callback(morvane_device *device,
                                                 morvane_input_callback callback);
/** Removes the first registration of the callback. Once it returns the
 * callback is not called again: a call under way on another thread is
 * waited for (blocks until it returns; from the callback itself it does
 * not wait).
 * @param device the record
 * @param callback the callback */
MORVANE_API void morvane_unregister_input_callback(morvane_device *device,
                                                   morvane_input_callback callback);
/** Adds a library-wide hot-plug callback. The list exists while the local
 * HID driver runs (after morvane_init); before that nothing is stored.
 * @param callback the callback */
MORVANE_API void morvane_register_hotplug_callback(morvane_hotplug_callback callback);
/** Removes the first registration of the callback; as
 * morvane_unregister_input_callback, a call under way on another thread is
 * waited for.
 * @param callback the callback */
MORVANE_API void morvane_unregister_hotplug_callback(morvane_hotplug_callback callback);

MORVANE_EXTERN_C_END

#endif
