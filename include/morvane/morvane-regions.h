/** @file
 * The legacy region table: numbered display regions (container, button,
 * line) with rectangles, colours, flags and captions. */
/* morvane-device.h includes this header for the records below before the
 * device record and morvane_error_code exist; the operations at the end
 * need both, so they are declared only once morvane-device.h is complete
 * (on this header's first inclusion outside morvane-device.h). */

#ifndef MORVANE_REGIONS_H
#define MORVANE_REGIONS_H

#include <stdint.h>

#include "morvane-export.h"
#include "morvane-types.h"

MORVANE_EXTERN_C_BEGIN

/** A region colour, one byte per channel (on the wire red, green, blue,
 * alpha). */
typedef struct morvane_color {
    uint8_t alpha;  ///< alpha
    uint8_t blue;   ///< blue
    uint8_t green;  ///< green
    uint8_t red;    ///< red
} morvane_color;

/** Kinds of legacy region. */
typedef enum morvane_region_type {
    MORVANE_REGION_TYPE_CONTAINER = 0,
    MORVANE_REGION_TYPE_BUTTON = 1,
    MORVANE_REGION_TYPE_LINE = 2,
    MORVANE_REGION_TYPE_GRAPHIC = 3,
    MORVANE_REGION_TYPE_TEXT = 4,
    MORVANE_REGION_TYPE_NULL = 255
} morvane_region_type;

/** What morvane_set_region_commit does with pending region changes. */
typedef enum morvane_region_save_changes {
    MORVANE_REGION_DISCARD_CHANGES = 0,
    MORVANE_REGION_SAVE_CHANGES = 1
} morvane_region_save_changes;

/** What every legacy region has; the first part of each view of
 * morvane_device_region_info. */
typedef struct morvane_device_region_common {
    uint8_t region_number;            ///< slot number, 1 to the display's region_count
    morvane_region_type region_type;  ///< kind of region: which view is valid
    uint8_t accept_touch;             ///< flag: the region takes touch input
    uint8_t decode;                   ///< flag: the region's decode flag
    uint8_t visible;                  ///< flag: the region is shown
    uint8_t in_use;                   ///< flag: the slot holds a region
    uint8_t has_frame;                ///< flag: a frame is drawn around the region
    uint8_t reserved_1;               ///< reserved; carried through
    uint32_t reserved_2;              ///< reserved; carried through
    uint16_t x1;                      ///< left edge, in display pixels
    uint16_t x2;                      ///< right edge, in display pixels
    uint16_t y1;                      ///< top edge, in display pixels
    uint16_t y2;                      ///< bottom edge, in display pixels
    morvane_color color_foreground;   ///< foreground colour
    morvane_color color_background;   ///< background colour
} morvane_device_region_common;

/** A container region: an area that can take ink. */
typedef struct morvane_device_region_container {
    morvane_device_region_common region_info;  ///< the common part
    uint8_t ink_enable;                        ///< flag: the pad draws ink in the region
    uint8_t reserved_1;                        ///< reserved; two bits on the wire
    uint8_t reserved_2;                        ///< reserved
    uint16_t reserved_3;                       ///< reserved; only its low byte is sent
} morvane_device_region_container;

/** A button region. */
typedef struct morvane_device_region_button {
    morvane_device_region_common region_info;  ///< the common part
    uint8_t parent;                            ///< number of the parent region
    uint8_t enable;                            ///< flag: the button is enabled
    uint8_t highlight_on_select;               ///< flag: the button is highlighted when selected
    uint8_t clear_on_select;                   ///< flag: the pad's clear-on-select setting
    uint16_t reserved;                         ///< reserved; only its low byte is sent
    /** The caption, zero-terminated; the pad keeps at most the display's
     * max_caption_length bytes of it. */
    char caption[100];
} morvane_device_region_button;

/** A line region. */
typedef struct morvane_device_region_line {
    morvane_device_region_common region_info;  ///< the common part
    uint8_t parent;                            ///< number of the parent region
    uint8_t width;                             ///< line width in pixels
    uint16_t reserved;                         ///< reserved; only its low byte is sent
} morvane_device_region_line;

/** One slot of the legacy region table: `common.region_type` tells which
 * view is valid (a graphic, text or unused slot has its common part only).
 * A table is an array of the display's region_count slots, region n at
 * index n - 1. */
typedef union morvane_device_region_info {
    morvane_device_region_common common;        ///< the part every region has
    morvane_device_region_container container;  ///< MORVANE_REGION_TYPE_CONTAINER
    morvane_device_region_button button;        ///< MORVANE_REGION_TYPE_BUTTON
    morvane_device_region_line line;            ///< MORVANE_REGION_TYPE_LINE
} morvane_device_region_info;

/** Region update, report 113: changes a legacy region's enable flag,
 * visibility and colour (morvane_update_region). */
typedef struct morvane_hid_feature_region_update {
    uint8_t report_id;               ///< ignored; the report goes out as 113
    uint8_t region_number;           ///< the region, 1 to the display's region_count
    uint8_t function_enable;         ///< flag: the region is enabled
    uint8_t visible;                 ///< flag: the region is shown
    uint8_t reserved1;               ///< reserved
    morvane_color color_foreground;  ///< new foreground colour
    uint32_t reserved2;              ///< reserved
} morvane_hid_feature_region_update;

/** Reads the pad's current legacy region table (report 110), sized by the
 * `region_count` of the record's display information; blocks until the pad
 * has answered.
 * @param device the open record
 * @return a new array (free it with morvane_free_regions), or null with the
 * last-error text */
MORVANE_API morvane_device_region_info *morvane_get_regions(morvane_device *device);
/** As morvane_get_regions, for the pad's factory table (report 111); blocks
 * until the pad has answered.
 * @param device the open record
 * @return a new array (free it with morvane_free_regions), or null with the
 * last-error text */
MORVANE_API morvane_device_region_info *morvane_get_default_regions(morvane_device *device);
/** Frees a region array.
 * @param regions the array, or null */
MORVANE_API void morvane_free_regions(morvane_device_region_info *regions);
/** Prints the regions to standard output.
 * @param regions the array, or null
 * @param count number of entries */
MORVANE_API void morvane_print_regions(morvane_device_region_info *regions, unsigned int count);

/** Writes one region (report 112) and, once the pad took it, the device's
 * copy of that slot. Waits for the pad's region interlock first; blocks
 * until the pad has answered.
 * @param device the open record
 * @param region the region; its number selects the slot
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_region(morvane_device *device,
                                                  morvane_device_region_info *region);
/** Changes the enable flag, visibility and foreground colour of one region
 * (report 113); blocks until the pad has answered. The device's copy of
 * the region table is not changed.
 * @param device the open record
 * @param update the region number and the new values; not null
 * @return 1; 0 with the last-error text (null update, "Region number out of
 * bounds.", or the failed write) */
MORVANE_API morvane_error_code morvane_update_region(morvane_device *device,
                                                     morvane_hid_feature_region_update *update);
/** Deletes one region (report 114) after waiting for the pad's region
 * interlock; blocks until the pad has answered.
 * @param device the open record
 * @param region the region number, 1 to the pad's region count
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_delete_region(morvane_device *device, uint8_t region);
/** Saves or discards the pad's pending region changes (report 115); blocks
 * until the pad has answered.
 * @param device the open record
 * @param commit save or discard
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_region_commit(morvane_device *device,
                                                         morvane_region_save_changes commit);

MORVANE_EXTERN_C_END

#endif /* MORVANE_REGIONS_H */
