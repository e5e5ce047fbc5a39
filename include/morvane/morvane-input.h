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

/** The sample flags of a pen or touch report, three views of the same
 * bytes. Parsing fills the `common` view only: its `down` (the byte `pen`
 * calls tip_switch and `touch` calls contact) and its `data_source`; every
 * other byte stays 0. Members of the same name mean the byte at their place
 * in their own view. */
typedef union morvane_sample_info {
    /** The view parsing fills: byte 0 `down`, byte 2 `data_source` (the
     * report's data-source bit in place, 0 or 16); bytes 1 and 3 stay 0. */
    struct {
        uint8_t down;         ///< 1 while the pen tip or the touch contact is down
        uint8_t reserved1;    ///< reserved byte of its view
        uint8_t data_source;  ///< data-source byte of its view
        uint8_t reserved2;    ///< reserved byte of its view
    } common;
    /** The same bytes, named for a pen: `tip_switch` is common.down and
     * `data_source` common.data_source. */
    struct {
        uint8_t tip_switch;   ///< the pen tip is down (the byte of common.down)
        uint8_t reserved1;    ///< reserved byte of its view
        uint8_t data_source;  ///< data-source byte of its view
        uint8_t reserved2;    ///< reserved byte of its view
    } pen;
    /** The same bytes, named for touch, one byte longer: `contact` is
     * common.down, `contact_id` common.reserved1, `reserved1` the byte of
     * common.data_source, `data_source` that of common.reserved2 and
     * `reserved2` a fifth byte; parsing fills only the first three as the
     * common view says. */
    struct {
        uint8_t contact;      ///< the touch contact is down (the byte of common.down)
        uint8_t contact_id;   ///< touch contact number (the byte of common.reserved1)
        uint8_t reserved1;    ///< reserved byte of its view
        uint8_t data_source;  ///< data-source byte of its view
        uint8_t reserved2;    ///< reserved byte of its view
    } touch;
} morvane_sample_info;

/** The part every parsed report has: its id. */
typedef struct morvane_hid_input_type {
    uint8_t report_id;  ///< the report id: which view of morvane_input_report is valid
} morvane_hid_input_type;

/** Report 1: a pen or touch coordinate. */
typedef struct morvane_hid_input_coordinate {
    uint8_t report_id;                ///< 1
    morvane_sample_info sample_info;  ///< tip or contact down, data source
    uint16_t x;                       ///< x, in the pad's coordinate range (report 23)
    uint16_t y;                       ///< y, in the pad's coordinate range (report 23)
} morvane_hid_input_coordinate;

/** Report 2: a coordinate with the number of the display region under the
 * pen, when it is on no button region (on one it becomes a button event). */
typedef struct morvane_hid_input_extended_coordinate {
    uint8_t report_id;                ///< 2
    morvane_sample_info sample_info;  ///< tip or contact down, data source
    uint16_t x;                       ///< x, in the pad's coordinate range (report 23)
    uint16_t y;                       ///< y, in the pad's coordinate range (report 23)
    uint8_t region;                   ///< number of the region under the pen; 0 for none
} morvane_hid_input_extended_coordinate;

/** Converter values of data type MORVANE_ADC_DATA_TYPE_SCAN. */
typedef struct morvane_hid_input_scan_values {
    morvane_sample_info sample_info;  ///< tip or contact down, data source
    uint16_t x_max;                   ///< x maximum
    uint16_t x_min;                   ///< x minimum
    uint16_t y_max;                   ///< y maximum
    uint16_t y_min;                   ///< y minimum
} morvane_hid_input_scan_values;

/** Converter values of data type MORVANE_ADC_DATA_TYPE_CHANNEL. */
typedef struct morvane_hid_input_channel_values {
    uint8_t channel_number;  ///< the channel
    uint16_t sample1;        ///< first sample
    uint16_t sample2;        ///< second sample
    uint16_t sample3;        ///< third sample
    uint16_t sample4;        ///< fourth sample
} morvane_hid_input_channel_values;

/** Report 3: raw converter values. */
typedef struct morvane_hid_input_adc_values {
    uint8_t report_id;                ///< 3
    morvane_adc_data_type data_type;  ///< which view of adc_data is filled (any other value: none)
    /** The values, by data_type. */
    union {
        morvane_hid_input_scan_values scan_values;        ///< MORVANE_ADC_DATA_TYPE_SCAN
        morvane_hid_input_channel_values channel_values;  ///< MORVANE_ADC_DATA_TYPE_CHANNEL
    } adc_data;
} morvane_hid_input_adc_values;

/** Report 12: a magnetic card swipe. The track fields are the pad's bytes,
 * not terminated. */
typedef struct morvane_hid_input_card_swipe {
    uint8_t report_id;                             ///< 12
    morvane_cardswipe_type card_format;            ///< card format
    morvane_cardswipe_track_status track1_status;  ///< status of track 1
    morvane_cardswipe_track_status track2_status;  ///< status of track 2
    morvane_cardswipe_track_status track3_status;  ///< status of track 3
    uint8_t track1[79];                            ///< characters of track 1
    uint8_t track2[40];                            ///< characters of track 2
    uint8_t track3[107];                           ///< characters of track 3
} morvane_hid_input_card_swipe;

/** Report 254: a coordinate with the digitizer's working values. */
typedef struct morvane_hid_input_debug_coordinate {
    uint8_t report_id;                ///< 254
    morvane_sample_info sample_info;  ///< tip or contact down, data source
    uint16_t offset;                  ///< offset
    uint16_t x_max;                   ///< x maximum
    uint16_t x_min;                   ///< x minimum
    uint16_t y_max;                   ///< y maximum
    uint16_t y_min;                   ///< y minimum
    uint16_t x_errcor;                ///< x error correction
    uint16_t y_errcor;                ///< y error correction
    uint16_t x_mapped;                ///< mapped x
    uint16_t y_mapped;                ///< mapped y
    uint8_t region;                   ///< number of the region under the pen
} morvane_hid_input_debug_coordinate;

/** A button event (reports 250 to 253), made by the library from a report
 * 2 on a button region of the device's legacy region table. */
typedef struct morvane_hid_input_button {
    uint8_t report_id;  ///< 250 down, 251 move, 252 up, 253 press
    uint16_t x;         ///< x of the report
    uint16_t y;         ///< y of the report
    /** The button's entry in the device's region table (`regions`): the
     * button under the pen, or for 252 the one where the press began.
     * Valid during the callback only. */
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

/** A parsed input report, the record every input callback receives. Its
 * first byte is the report id, which tells the valid view. */
typedef union morvane_input_report {
    morvane_hid_input_type type;                                ///< the report id alone
    morvane_hid_input_coordinate coordinate;                    ///< report 1
    morvane_hid_input_extended_coordinate extended_coordinate;  ///< report 2
    morvane_hid_input_adc_values adc_values;                    ///< report 3
    morvane_hid_input_card_swipe card_swipe;                    ///< report 12
    morvane_hid_input_debug_coordinate debug_coordinate;        ///< report 254
    morvane_hid_input_button_down button_down;                  ///< report 250
    morvane_hid_input_button_move button_move;                  ///< report 251
    morvane_hid_input_button_up button_up;                      ///< report 252
    morvane_hid_input_button_press button_press;                ///< report 253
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
