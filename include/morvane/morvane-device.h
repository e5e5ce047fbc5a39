/** @file
 * The pad record, the library life cycle and the device life cycle (list,
 * open, read, close). The driver interface is morvane-driver.h. */
#ifndef MORVANE_DEVICE_H
#define MORVANE_DEVICE_H

#include <stddef.h>
#include <stdint.h>

#include "morvane-debug.h"
#include "morvane-export.h"
#include "morvane-identity.h"
#include "morvane-list.h"
#include "morvane-regions.h"
#include "morvane-types.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

MORVANE_EXTERN_C_BEGIN

/** Report ids 0 to 254 of the report-descriptor map. */
#define MORVANE_HID_REPORT_MAP_SIZE 255

#if defined(_WIN32)
/** The Windows part of a pad record: the open device and its read. */
typedef struct morvane_device_os_params {
    void *handle;                    ///< the device interface, opened for overlapped I/O
    void *interruptEvent;            ///< signalled to end a blocked read and close the device
    void *readEvent;                 ///< event of the read under way
    void *readUntilDoneThread;       ///< the read-until-done thread, or null
    uint32_t readUntilDoneThreadId;  ///< that thread's identifier
} morvane_device_os_params;
#else
/** The Linux part of a pad record: the open hidraw node. */
typedef struct morvane_device_os_params {
    int32_t handle;       ///< file descriptor of the open hidraw node
    uint8_t interrupted;  ///< set to make the read close the device after its wait
    /** The read-until-done thread; 0 when none. */
    pthread_t readUntilDoneThread;
    /** Entry i is 1 when the pad's report descriptor declares report id i;
     * feature requests for other ids are refused without touching the pad. */
    uint8_t hid_report_map[MORVANE_HID_REPORT_MAP_SIZE];
} morvane_device_os_params;
#endif

/** One pad. morvane_list_devices hands out a chain of these; the chain is
 * the caller's until morvane_free_device_list. Open fills display_info,
 * version_info, regions, input_callbacks, uuid and font; close releases
 * regions, input_callbacks and uuid. */
struct morvane_device {
    /** The device path as its driver names it: the hidraw node on Linux, the
     * device-interface path on Windows, the pad server's alias ("1", "2",
     * ...) in a remote session. */
    char *path;
    uint16_t product_id;  ///< USB product id
    uint16_t vendor_id;   ///< USB vendor id
    char *model;          ///< USB product string
    char *manufacturer;   ///< USB manufacturer string
    /** The 16-byte device identifier (morvane_get_device_uuid), read by open;
     * null while the pad is closed. */
    uint8_t *uuid;
    uint8_t open;         ///< 1 from the driver's successful open until close begins
    uint8_t button_down;  ///< button events: a press on a button region is under way
    uint8_t last_button;  ///< button events: number of the region where the press began
    /** Display information (report 100), read by open; its region_count
     * sizes `regions`. */
    morvane_hid_feature_display_info display_info;
    /** Version (report 22), read by open. */
    morvane_hid_feature_version version_info;
    /** The legacy region table, read by open: region n is entry n - 1; null
     * while the pad is closed. morvane_set_region keeps it current,
     * morvane_set_region_contents reads it anew. Button events point into
     * it. */
    morvane_device_region_info *regions;
    /** The input callbacks (morvane_register_input_callback); exists while
     * the pad is open. */
    morvane_list *input_callbacks;
    /** Free for the application; the library never reads or writes it. */
    void *user_defined;
    struct morvane_device *next;           ///< next record of the chain, or null
    struct morvane_device_driver *driver;  ///< the driver that listed the record; never changes
    void *driver_defined;                  ///< free for the driver
    /** The morvane_enhanced_font of text drawing and measuring; open sets
     * morvane_default when it is null, so an application may set its own
     * before opening. */
    void *font;
    /** The platform part, kept by the driver. */
    morvane_device_os_params parameters;
};

/** Starts the library: the debug log, the driver registry, the local HID
 * driver and the platform's further drivers, then every driver's start.
 * Call it once from the application's thread before any other function;
 * blocks while the drivers start their threads. A driver that fails to
 * start stays registered and is skipped by listing; its reason is left in
 * the last-error text. */
MORVANE_API void morvane_init(void);
/** Shuts the library down: stops every started driver (blocks until their
 * threads have ended), forgets the open-device list and the registry and
 * ends the debug log. Closes no device itself; listed records can still be
 * freed with morvane_free_device_list. Call it from the thread that called
 * morvane_init. */
MORVANE_API void morvane_destroy(void);
/** @return the text of the last failure of any thread (empty before the
 * first one). The buffer is the library's: do not free it; a later failure
 * overwrites it. */
MORVANE_API const char *morvane_get_last_error(void);
/** @return the library's version as static text, "2.3.87". */
MORVANE_API const char *morvane_get_ordavis_version(void);
/** @return the major version number (2). */
MORVANE_API unsigned int morvane_get_ordavis_version_major(void);
/** @return the minor version number (3). */
MORVANE_API unsigned int morvane_get_ordavis_version_minor(void);
/** @return the release number (87). */
MORVANE_API unsigned int morvane_get_ordavis_version_release(void);
/** @return the build's date as static text, for example
 * "2026-10-20 03:39:25+0000". */
MORVANE_API const char *morvane_get_ordavis_build_date(void);

/** Lists the pads of every started driver. Blocks while the drivers
 * enumerate.
 * @param devices receives the first record of a chain linked by `next`
 * (null when no pad is found or before morvane_init); the chain is the
 * caller's, free it with morvane_free_device_list
 * @return 1; 0 with the last-error text when `devices` is null */
MORVANE_API morvane_error_code morvane_list_devices(morvane_device **devices);
/** Frees a chain of records. A record still open is closed first and its
 * read-until-done thread ended (blocks until it has). Do not call it from
 * another thread while one of the records is being read.
 * @param devices first record of the chain, or null */
MORVANE_API void morvane_free_device_list(morvane_device *devices);
/** @param devices first record of a chain, or null
 * @return the number of records in the chain; 0 for null */
MORVANE_API uint32_t morvane_count_device_list(morvane_device *devices);
/** Opens a listed pad and reads what every later call needs: display
 * information, version, legacy regions and the device identifier. Blocks
 * while the pad initialises (status polled every 100 ms, up to 10 s) and
 * for those reads. On success the record is in the open-device list and
 * input callbacks may be registered.
 * @param device a listed record that is not open
 * @return 1; 0 with the last-error text (null record, "Device is already
 * open.", or the failed open or read; nothing stays attached) */
MORVANE_API morvane_error_code morvane_open_device(morvane_device *device);
/** Closes an open pad: wakes a read blocked on another thread, drops the
 * input callbacks, regions and identifier and closes the driver's channel.
 * Blocks until no other thread uses the channel. May be called from an
 * input callback.
 * @param device the open record
 * @return the driver's code; 0 with the last-error text for a null record or
 * "Device is already closed." */
MORVANE_API morvane_error_code morvane_close_device(morvane_device *device);
/** One read poll: blocks until input arrives or the driver's read wait
 * ends (about one second on Linux; a close from another thread ends it at
 * once). The input callbacks run inside this call, on the calling thread.
 * @param device the open record
 * @return 1 after the wait, with or without input; 0 when the record is not
 * open or the read failed (the device is then closed) */
MORVANE_API morvane_error_code morvane_device_read(morvane_device *device);
/** Starts a library thread that calls morvane_device_read while the device
 * is open and the reads succeed; the input callbacks run on that thread.
 * Returns at once; does nothing while such a thread is still running.
 * @param device the open record */
MORVANE_API void morvane_device_read_until_done(morvane_device *device);
/** Ends the thread of morvane_device_read_until_done: closes the device
 * and blocks until the thread has ended. From an input callback on that
 * thread it does not wait; the thread ends when the callback returns. Does
 * nothing when no such thread was started.
 * @param device the record */
MORVANE_API void morvane_device_read_done(morvane_device *device);

MORVANE_EXTERN_C_END

#endif
