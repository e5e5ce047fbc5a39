/** @file
 * Device regions, screens and resources stored on the pad.
 *
 * Newer pads keep their own display content model: device regions (the
 * legacy kinds container, button and line plus graphic and text regions
 * that show stored resources), screens (numbered sets of regions with a
 * time-out that moves the pad to another screen) and resources (stored
 * text or graphic data). Regions, screens and resources are addressed
 * through index registers on the pad; reading a region or a screen moves
 * the pad's index on to the next one. Changes stay pending on the pad
 * until morvane_set_screen_region_commit saves or discards them. */
#ifndef MORVANE_CONTENT_H
#define MORVANE_CONTENT_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-regions.h"

MORVANE_EXTERN_C_BEGIN

/** Justification of a resource in its region. */
typedef enum morvane_resource_justification {
    MORVANE_JUSTIFICATION_LEFT = 0,
    MORVANE_JUSTIFICATION_TOP = 0,
    MORVANE_JUSTIFICATION_RIGHT = 1,
    MORVANE_JUSTIFICATION_BOTTOM = 1,
    MORVANE_JUSTIFICATION_CENTER = 8
} morvane_resource_justification;

/** Kinds of resource. */
typedef enum morvane_resource_type {
    MORVANE_RESOURCE_TYPE_TEXT = 0,
    MORVANE_RESOURCE_TYPE_GRAPHIC = 1,
    MORVANE_RESOURCE_TYPE_INVALID = 255
} morvane_resource_type;

/** What morvane_set_screen_region_commit does with pending changes. */
typedef enum morvane_screen_region_save_changes {
    MORVANE_SCREEN_REGION_DISCARD_CHANGES = 0,
    MORVANE_SCREEN_REGION_SAVE_CHANGES = 1,
    MORVANE_SCREEN_REGION_FACTORY_DEFAULTS = 90
} morvane_screen_region_save_changes;

/** The part every device region has (report 152); the first part of each
 * view of morvane_hid_feature_region. */
typedef struct morvane_hid_feature_region_common {
    uint8_t report_id;                ///< 152; 0 when the read failed; ignored on writing
    uint8_t region_index;             ///< the region's number
    morvane_region_type region_type;  ///< kind of region: which view is valid
    uint8_t accepts_touch;            ///< flag: the region takes touch input
    uint8_t decode_region;            ///< flag: the region's decode flag
    uint8_t has_frame;                ///< flag: a frame is drawn around the region
    uint8_t output_to_host;           ///< flag: the region's input is sent to the host
    uint8_t reserved_1;               ///< reserved
    uint8_t reserved_2;               ///< reserved
    uint8_t reserved_3;               ///< reserved
    uint8_t reserved_4;               ///< reserved
    uint8_t reserved_5;               ///< reserved
    uint8_t reserved_6;               ///< reserved
    uint8_t reserved_7;               ///< reserved
    uint8_t reserved_8;               ///< reserved
    uint8_t reserved_9;               ///< reserved
    uint16_t x1;                      ///< left edge, in display pixels
    uint16_t x2;                      ///< right edge, in display pixels
    uint16_t y1;                      ///< top edge, in display pixels
    uint16_t y2;                      ///< bottom edge, in display pixels
    morvane_color foreground_color;   ///< foreground colour
    morvane_color background_color;   ///< background colour
} morvane_hid_feature_region_common;

/** A container device region: an area that can take ink. */
typedef struct morvane_hid_feature_region_container {
    morvane_hid_feature_region_common common;  ///< the common part
    uint8_t ink_enabled;                       ///< flag: the pad draws ink in the region
    uint8_t ink_width;                         ///< ink width in pixels
    uint8_t reserved_1;                        ///< reserved
    uint8_t reserved_2;                        ///< reserved
} morvane_hid_feature_region_container;

/** A button device region: a caption, or two stored resources. */
typedef struct morvane_hid_feature_region_button {
    morvane_hid_feature_region_common common;  ///< the common part
    uint8_t enabled;                           ///< flag: the button is enabled
    uint8_t highlight_on_select;               ///< flag: the button is highlighted when selected
    uint8_t clear_on_select;                   ///< flag: the pad's clear-on-select setting
    uint8_t confirm_on_select;                 ///< flag: the pad's confirm-on-select setting
    uint8_t use_resource;                      ///< flag: the button shows resources, no caption
    uint8_t reserved_1;                        ///< reserved
    uint8_t reserved_2;                        ///< reserved
    uint8_t reserved_3;                        ///< reserved
    uint8_t resource_number_normal;            ///< with use_resource: resource shown normally
    uint8_t resource_number_selected;          ///< with use_resource: resource shown when selected
    /** Without use_resource: the caption, zero-terminated; the pad keeps at
     * most the display's max_caption_length bytes of it. */
    char caption[100];
} morvane_hid_feature_region_button;

/** A line device region. */
typedef struct morvane_hid_feature_region_line {
    morvane_hid_feature_region_common common;  ///< the common part
    uint8_t reserved_1;                        ///< reserved
    uint8_t line_width;                        ///< line width in pixels
    uint8_t reserved_2;                        ///< reserved
    uint8_t reserved_3;                        ///< reserved
} morvane_hid_feature_region_line;

/** A graphic device region: shows a stored graphic resource. */
typedef struct morvane_hid_feature_region_graphic {
    morvane_hid_feature_region_common common;                 ///< the common part
    uint8_t reserved_1;                                       ///< reserved
    uint8_t graphic_number;                                   ///< number of the graphic resource
    morvane_resource_justification horizontal_justification;  ///< where it lies across
    morvane_resource_justification vertical_justification;    ///< where it lies up and down
    uint8_t reserved_2;                                       ///< reserved
} morvane_hid_feature_region_graphic;

/** A text device region: shows a stored text resource. */
typedef struct morvane_hid_feature_region_text {
    morvane_hid_feature_region_common common;                 ///< the common part
    uint8_t reserved_1;                                       ///< reserved
    uint8_t resource_number;                                  ///< number of the text resource
    uint8_t font_number;                                      ///< number of the pad's font
    morvane_resource_justification horizontal_justification;  ///< where it lies across
    morvane_resource_justification vertical_justification;    ///< where it lies up and down
} morvane_hid_feature_region_text;

/** One device region, report 152: `common.region_type` tells which view is
 * valid. */
typedef union morvane_hid_feature_region {
    morvane_hid_feature_region_common common;        ///< the part every region has
    morvane_hid_feature_region_container container;  ///< MORVANE_REGION_TYPE_CONTAINER
    morvane_hid_feature_region_button button;        ///< MORVANE_REGION_TYPE_BUTTON
    morvane_hid_feature_region_line line;            ///< MORVANE_REGION_TYPE_LINE
    morvane_hid_feature_region_graphic graphic;      ///< MORVANE_REGION_TYPE_GRAPHIC
    morvane_hid_feature_region_text text;            ///< MORVANE_REGION_TYPE_TEXT
} morvane_hid_feature_region;

/** Resource information, report 141 (read only): the resource at the
 * resource index. */
typedef struct morvane_hid_feature_resource_info {
    uint8_t report_id;                    ///< 141; 0 when the read failed
    uint8_t resource_number;              ///< the resource's number
    morvane_resource_type resource_type;  ///< kind of resource
    uint8_t reserved_1;                   ///< reserved
    uint32_t resource_size;               ///< size of the resource in bytes
    uint32_t resource_crc;                ///< checksum of the resource
    uint8_t reserved_2;                   ///< reserved
    uint8_t reserved_3;                   ///< reserved
    uint8_t reserved_4;                   ///< reserved
    uint8_t reserved_5;                   ///< reserved
    uint8_t reserved_6;                   ///< reserved
    uint8_t reserved_7;                   ///< reserved
    uint8_t reserved_8;                   ///< reserved
    uint8_t reserved_9;                   ///< reserved
} morvane_hid_feature_resource_info;

/** Report 142: one block of up to 1024 bytes of a resource. */
typedef struct morvane_hid_feature_resource {
    uint8_t report_id;                    ///< 142; 0 when the read failed; ignored on writing
    uint8_t resource_number;              ///< the resource's number
    morvane_resource_type resource_type;  ///< kind of resource
    uint8_t reserved_1;                   ///< reserved
    uint8_t reserved_2;                   ///< reserved
    uint32_t resource_size;               ///< size of the whole resource in bytes
    uint32_t resource_crc;                ///< checksum of the resource
    uint8_t reserved_3;                   ///< reserved
    uint8_t reserved_4;                   ///< reserved
    uint8_t reserved_5;                   ///< reserved
    uint8_t reserved_6;                   ///< reserved
    uint8_t reserved_7;                   ///< reserved
    uint8_t reserved_8;                   ///< reserved
    uint16_t bytes_valid;                 ///< bytes of resource_data in use; read back at most 1024
    uint8_t resource_data[1024];          ///< the block; all 1024 bytes travel
} morvane_hid_feature_resource;

/** Resource availability, report 144 (read only): room left for resources.
 * Each reserved byte of the report has a member of its own. */
typedef struct morvane_hid_feature_resource_availability {
    uint8_t report_id;         ///< 144; 0 when the read failed
    uint8_t number_available;  ///< number of resources that can still be stored
    uint32_t space_available;  ///< bytes left for resources
    uint32_t reserved_1;       ///< reserved
    uint32_t reserved_2;       ///< reserved
    uint32_t reserved_3;       ///< reserved
    uint32_t reserved_4;       ///< reserved
    uint32_t reserved_5;       ///< reserved
    uint32_t reserved_6;       ///< reserved
    uint32_t reserved_7;       ///< reserved
    uint32_t reserved_8;       ///< reserved
    uint32_t reserved_9;       ///< reserved
    uint32_t reserved_10;      ///< reserved
    uint32_t reserved_11;      ///< reserved
    uint32_t reserved_12;      ///< reserved
} morvane_hid_feature_resource_availability;

/** A screen, report 162: a numbered set of regions with a time-out. Entry i
 * of `region_list` names a region of the screen and entry i of
 * `screen_next_list` the screen that follows when it is used. The report
 * carries 30 entries of each list. */
typedef struct morvane_hid_feature_screen {
    uint8_t report_id;                  ///< 162; 0 when the read failed; ignored on writing
    uint8_t screen_number;              ///< the screen's number
    uint8_t reset_timeout_on_activity;  ///< flag: activity on the pad restarts the time-out
    uint8_t reserved_1;                 ///< reserved
    uint8_t reserved_2;                 ///< reserved
    uint8_t reserved_3;                 ///< reserved
    uint8_t reserved_4;                 ///< reserved
    uint8_t reserved_5;                 ///< reserved
    uint8_t reserved_6;                 ///< reserved
    uint8_t reserved_7;                 ///< reserved
    uint8_t reserved_8;                 ///< reserved
    uint8_t reserved_9;                 ///< reserved
    uint8_t reserved_10;                ///< reserved
    uint8_t reserved_11;                ///< reserved
    uint8_t reserved_12;                ///< reserved
    uint8_t reserved_13;                ///< reserved
    uint8_t reserved_14;                ///< reserved
    uint8_t timeout;                    ///< the screen's time-out
    uint8_t timeout_screen_next;        ///< the screen that follows the time-out
    uint8_t region_count;               ///< entries in use of the two lists
    uint8_t region_list[100];           ///< the screen's regions
    uint8_t screen_next_list[100];      ///< the screen that follows each region's use
} morvane_hid_feature_screen;

/** Screen edit, report 164 (write only): changes one screen on the pad. */
typedef struct morvane_hid_feature_edit_screen {
    uint8_t report_id;            ///< ignored; the report goes out as 164
    uint8_t reserved_1;           ///< reserved
    uint8_t reserved_2;           ///< reserved
    uint8_t reserved_3;           ///< reserved
    uint8_t reserved_4;           ///< reserved
    uint8_t reserved_5;           ///< reserved
    uint8_t reserved_6;           ///< reserved
    uint8_t region_add;           ///< flag: add region_index to the screen
    uint8_t region_delete;        ///< flag: remove region_index from the screen
    uint8_t timeout_set;          ///< flag: set the screen's time-out
    uint8_t screen_index;         ///< the screen to change
    uint8_t region_index;         ///< the region to add or remove
    uint8_t region_screen_next;   ///< the screen that follows the region's use
    uint8_t timeout;              ///< the new time-out
    uint8_t timeout_screen_next;  ///< the screen that follows the time-out
} morvane_hid_feature_edit_screen;

/** Report 170: the pad's screen and region limits (read only). */
typedef struct morvane_hid_feature_screen_region_info {
    uint8_t report_id;           ///< 170; 0 when the read failed
    uint8_t screen_count;        ///< number of screens
    uint8_t region_count;        ///< number of device regions
    uint8_t regions_per_screen;  ///< the most regions of one screen
    uint8_t resource_count;      ///< number of resources
    uint8_t caption_length;      ///< longest button caption
    uint8_t text_region_length;  ///< longest text of a text region
    uint8_t text_width;          ///< text width, as the pad reports it
    uint8_t text_height;         ///< text height, as the pad reports it
    uint8_t reserved_1;          ///< reserved
    uint8_t reserved_2;          ///< reserved
    uint8_t reserved_3;          ///< reserved
    uint8_t reserved_4;          ///< reserved
    uint8_t reserved_5;          ///< reserved
    uint8_t reserved_6;          ///< reserved
    uint8_t reserved_7;          ///< reserved
    uint8_t reserved_8;          ///< reserved
    uint8_t reserved_9;          ///< reserved
    uint8_t reserved_10;         ///< reserved
    uint8_t reserved_11;         ///< reserved
    uint8_t reserved_12;         ///< reserved
    uint8_t reserved_13;         ///< reserved
    uint8_t reserved_14;         ///< reserved
    uint8_t reserved_15;         ///< reserved
    uint8_t reserved_16;         ///< reserved
} morvane_hid_feature_screen_region_info;

/** Reads the device region index register (report 150); blocks until the
 * pad has answered.
 * @param device the open record
 * @return the index read, or -1 with the last-error text */
MORVANE_API int morvane_get_region_idx(morvane_device *device);
/** Sets the device region index register (report 150); the next read of a
 * device region returns the item at that index. Blocks until the pad has
 * answered.
 * @param device the open record
 * @param index the index
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_region_idx(morvane_device *device, uint8_t index);
/** Reads the device region at the region index (report 152); the pad moves
 * the index on. Blocks until the pad has answered.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_region morvane_get_region(morvane_device *device);
/** As morvane_get_region, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param region receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_region_ref(morvane_device *device, morvane_hid_feature_region *region);
/** Writes a device region (report 152) and, once the pad took it, re-reads
 * the device's legacy region table (a failed re-read keeps the old table).
 * Waits for the pad's region interlock first; blocks until the pad has
 * answered both.
 * @param device the open record
 * @param region the region (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_region_contents(morvane_device *device,
                                                           morvane_hid_feature_region region);
/** Deletes a device region on the pad (report 153) after waiting for the
 * pad's region and screen interlocks; blocks until the pad has answered.
 * @param device the open record
 * @param region the device region's number
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_delete_device_region(morvane_device *device, uint8_t region);
/** Reads every device region of the pad (as many as report 170 gives):
 * sets the region index to 1 and reads the regions in a row. Blocks until
 * the pad has answered every read.
 * @param device the open record
 * @return a new array (free it with morvane_free_device_regions), or null
 * with the last-error text */
MORVANE_API morvane_hid_feature_region *morvane_get_device_regions(morvane_device *device);
/** Frees an array of morvane_get_device_regions.
 * @param regions the array, or null */
MORVANE_API void morvane_free_device_regions(morvane_hid_feature_region *regions);
/** Prints device regions to standard output.
 * @param regions the array, or null
 * @param count number of entries */
MORVANE_API void morvane_print_device_regions(morvane_hid_feature_region *regions,
                                              unsigned int count);

/** Reads the resource index register (report 140); blocks until the pad
 * has answered.
 * @param device the open record
 * @return the index read, or -1 with the last-error text */
MORVANE_API int morvane_get_resource_idx(morvane_device *device);
/** Sets the resource index register (report 140); the next read of a
 * resource returns the item at that index. Blocks until the pad has
 * answered.
 * @param device the open record
 * @param index the index
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_resource_idx(morvane_device *device, uint8_t index);
/** Reads the resource info (report 141) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_resource_info morvane_get_resource_info(morvane_device *device);
/** As morvane_get_resource_info, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param info receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_resource_info_ref(morvane_device *device,
                                               morvane_hid_feature_resource_info *info);
/** Reads the resource (report 142) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_resource morvane_get_resource(morvane_device *device);
/** As morvane_get_resource, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param resource receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_resource_ref(morvane_device *device,
                                          morvane_hid_feature_resource *resource);
/** Writes one block of a resource (report 142) after waiting for the pad's
 * region and screen interlocks; blocks until the pad has answered.
 * @param device the open record
 * @param resource the block (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_resource(morvane_device *device,
                                                    morvane_hid_feature_resource resource);
/** Deletes a resource on the pad (report 143) after waiting for the pad's
 * region and screen interlocks; blocks until the pad has answered.
 * @param device the open record
 * @param index the resource's number
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_delete_resource(morvane_device *device, uint8_t index);
/** Reads the resource availability (report 144) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_resource_availability
morvane_get_resource_availability(morvane_device *device);
/** As morvane_get_resource_availability, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param info receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_resource_availability_ref(
    morvane_device *device, morvane_hid_feature_resource_availability *info);

/** Reads the screen index register (report 160); blocks until the pad has
 * answered.
 * @param device the open record
 * @return the index read, or -1 with the last-error text */
MORVANE_API int morvane_get_screen_idx(morvane_device *device);
/** Sets the screen index register (report 160); the next read of a screen
 * returns the item at that index. Blocks until the pad has answered.
 * @param device the open record
 * @param index the index
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_screen_idx(morvane_device *device, uint8_t index);
/** Reads the screen (report 162) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_screen morvane_get_screen(morvane_device *device);
/** As morvane_get_screen, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param screen receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_screen_ref(morvane_device *device, morvane_hid_feature_screen *screen);
/** Writes a screen (report 162) after waiting for the pad's screen
 * interlock; blocks until the pad has answered. Refuses a screen of more
 * than 30 regions, the most the report carries.
 * @param device the open record
 * @param screen the screen (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_screen(morvane_device *device,
                                                  morvane_hid_feature_screen screen);
/** Deletes a screen on the pad (report 163) after waiting for the pad's
 * screen interlock; blocks until the pad has answered.
 * @param device the open record
 * @param index the screen's number
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_delete_screen(morvane_device *device, uint8_t index);
/** Edits one screen on the pad (report 164) after waiting for the pad's
 * screen interlock; blocks until the pad has answered.
 * @param device the open record
 * @param edit the edit record (its report_id is ignored)
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_edit_screen(morvane_device *device,
                                                       morvane_hid_feature_edit_screen edit);
/** Reads the screen region info (report 170) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_screen_region_info
morvane_get_screen_region_info(morvane_device *device);
/** As morvane_get_screen_region_info, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param info receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_screen_region_info_ref(morvane_device *device,
                                                    morvane_hid_feature_screen_region_info *info);
/** Reads the number of the active screen (report 171) after waiting for
 * the pad's screen interlock; blocks until the pad has answered.
 * @param device the open record
 * @return the screen number, or -1 with the last-error text */
MORVANE_API int morvane_get_active_screen(morvane_device *device);
/** Makes a screen the active one (report 171) after waiting for the pad's
 * screen interlock; blocks until the pad has answered.
 * @param device the open record
 * @param index the screen number
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_active_screen(morvane_device *device, uint8_t index);
/** Saves, discards or resets to the factory state the pending screen and
 * region changes (report 172). Waits for the pad's region and screen
 * interlocks before and after the command and blocks until the pad has
 * answered.
 * @param device the open record
 * @param commit what to do with the changes
 * @return 1 only when the pad also let go of its region and screen
 * interlocks afterwards; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_screen_region_commit(morvane_device *device, morvane_screen_region_save_changes commit);

/** Adds a region to a screen record in memory, or sets its next screen when
 * the region is already there; talks to no pad.
 * @param screen the screen record
 * @param region the region number
 * @param next the screen shown after the region is pressed
 * @return 1; 0 when the screen already holds the 30 regions a screen report
 * carries */
MORVANE_API int morvane_add_region_to_screen(morvane_hid_feature_screen *screen, int region,
                                             int next);

MORVANE_EXTERN_C_END

#endif
