/** @file
 * The driver interface: the operation table every driver fills, its
 * contract, the library's lock order, and the library-internal hooks that
 * drivers, the remote pad server and the bindings call. Applications do not
 * need this header; morvane-ordavis.h does not include it.
 *
 * Every device operation reaches the pad through the `driver` member of its
 * record. A driver keeps one static table; its address is the driver's
 * identity in the registry. The members get_hotplug_callbacks, report_error,
 * debug and input_report stay empty in the static table and are filled by
 * morvane_add_device_driver; all others are the driver's own. Codes are
 * MORVANE_CODE_SUCCESS (1) or MORVANE_CODE_ERROR (0); "1" below means
 * exactly 1 unless said otherwise. "No lock" means the caller holds none of
 * the library's locks.
 *
 * Beyond the table, a driver may register a DriverExtension
 * (device/driver_extension.h): wake_blocked_read, called by
 * morvane_device_notify_close (from close and, under the open-device lock,
 * from morvane_handle_device_unplug); it must not block.
 *
 * Who frees what: the driver allocates and frees the record, its texts and
 * driver_defined. The library allocates and frees `uuid`, `regions` (and
 * every table it replaced, once no delivery can still read it),
 * `input_callbacks`, the read-until-done thread and the private record;
 * open attaches them, close (or a failed open) releases them,
 * release_record releases what is left when the record is freed.
 *
 * Lock order of the library, outer first; a lock is only ever taken while
 * holding locks above it:
 *   1. the open-device lock (recursive; morvane_lock_open_devices)
 *   2. the attachment lock (the callback lists, the button view and the
 *      delivery slots; never held while a callback or a driver runs)
 *   3. the region-table lock (replacement of `regions`)
 *   4. the read-loop lock (the read-until-done threads of all records)
 *   5. the private-record table lock, the hot-plug list lock and the
 *      driver-extension lock (nothing is called while one is held)
 *   6. the debug module's locks (any of the above may be held while a
 *      line is logged; logging takes no other lock)
 * A driver's own locks (REAL: the node session, start and stop) are never
 * held while it calls into the library other than report_error and debug.
 */
#ifndef MORVANE_DRIVER_H
#define MORVANE_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#include "morvane-debug.h"
#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-input.h"
#include "morvane-list.h"
#include "morvane-types.h"

MORVANE_EXTERN_C_BEGIN

/** Type of morvane_device_driver::driver_init. */
typedef morvane_error_code (*morvane_driver_init_func)(void);
/** Type of morvane_device_driver::driver_destroy. */
typedef morvane_error_code (*morvane_driver_destroy_func)(struct morvane_device_driver *driver);
/** Type of morvane_device_driver::open_device. */
typedef morvane_error_code (*morvane_open_device_func)(morvane_device *device);
/** Type of morvane_device_driver::close_device. */
typedef morvane_error_code (*morvane_close_device_func)(morvane_device *device);
/** Type of morvane_device_driver::list_devices. */
typedef morvane_error_code (*morvane_list_devices_func)(struct morvane_device_driver *driver,
                                                        morvane_device **devices);
/** Type of morvane_device_driver::device_read. */
typedef morvane_error_code (*morvane_read_device_func)(morvane_device *device);
/** Type of morvane_device_driver::set_output_report. */
typedef morvane_error_code (*morvane_set_output_report_func)(morvane_device *device,
                                                             uint8_t *buffer, size_t length);
/** Type of morvane_device_driver::set_feature_report. */
typedef morvane_error_code (*morvane_set_feature_report_func)(morvane_device *device,
                                                              uint8_t *buffer, size_t length);
/** Type of morvane_device_driver::get_feature_report. */
typedef morvane_error_code (*morvane_get_feature_report_func)(morvane_device *device,
                                                              uint8_t *buffer, size_t length);
/** Type of morvane_device_driver::get_name. */
typedef const char *(*morvane_get_driver_name_func)(void);
/** Type of morvane_device_driver::thread_running. */
typedef uint8_t (*morvane_driver_thread_func)(void);
/** Type of morvane_device_driver::wait_thread. */
typedef void (*morvane_driver_thread_wait_func)(void);
/** Type of morvane_device_driver::shutdown. */
typedef void (*morvane_driver_shutdown_func)(void);
/** Type of morvane_device_driver::get_hotplug_callbacks. */
typedef morvane_list *(*get_hotplug_callbacks_func)(void);
/** Type of morvane_device_driver::free_device. */
typedef morvane_error_code (*morvane_driver_device_free_func)(morvane_device *device);
/** Type of morvane_device_driver::report_error. */
typedef void (*morvane_report_error_func)(const char *format, ...) MORVANE_PRINTF(1, 2);
/** Type of morvane_device_driver::debug. */
typedef void (*morvane_debug_func)(const char *function, const char *file, int line,
                                   morvane_debug_level level, const char *format, ...)
    MORVANE_PRINTF(5, 6);
/** Type of morvane_device_driver::input_report. */
typedef void (*morvane_deliver_input_report_func)(morvane_device *device, uint8_t *buffer,
                                                  size_t length);

/** A driver's operation table (see the file description for the rules
 * that hold for all members). */
struct morvane_device_driver {
    /** Called by morvane_init, once per init, in registry order, on the
     * application's thread; no lock. May block while it starts its threads
     * and channels (REAL: udev monitor, milliseconds). Any non-zero result
     * is success and sets `initialized`. A second init may start nothing
     * new (REAL does so). */
    morvane_driver_init_func driver_init;
    /** Called by morvane_destroy, only when `initialized`; no lock. Blocks
     * until the driver's own threads have stopped (REAL: wakes and joins
     * its hot-plug thread at once; detaches it when called on that
     * thread). The result is not looked at. Open devices stay open. */
    morvane_driver_destroy_func driver_destroy;
    /** Called by morvane_open_device, for a record of this driver that is
     * not open; no lock. May block on the open itself (REAL: open(2) and
     * two descriptor requests). Only 1 is success; on failure the driver
     * leaves nothing open and sets the last-error text. */
    morvane_open_device_func open_device;
    /** Called by morvane_close_device after `open` was cleared, the read
     * woken (wake_blocked_read) and the attachments released, also from an
     * input callback on the read thread and after a failed open; no lock (a
     * Windows driver's destroy closes under the open-device lock, which is
     * recursive). Blocks until no other thread uses the device's channel
     * any more, which the wake-up makes short (REAL: the woken poll returns
     * at once). Its code is handed to the caller. */
    morvane_close_device_func close_device;
    /** Called by morvane_list_devices, for initialised drivers, with the
     * table itself; no lock. May block on enumeration. Builds a chain of
     * zero-filled records (path, product_id, vendor_id, model,
     * manufacturer, driver = this table); the chain counts only with 1 and
     * a non-null head. The records belong to the caller. */
    morvane_list_devices_func list_devices;
    /** Called by morvane_device_read: the application's thread or the
     * read-until-done thread; no lock. Blocks for at most one read wait
     * (REAL: one second, ended at once by wake_blocked_read). Hands each
     * report that arrives to input_report on the calling thread, holding
     * nothing that close_device waits for, since a callback may close or
     * free the device. 1 after the wait, with or without a report; 0 when
     * the record is not open or the read failed (the driver then closed
     * the device with morvane_close_device). A read woken by
     * wake_blocked_read closes the device when it is still open (an
     * unplug). */
    morvane_read_device_func device_read;
    /** Sends an output report, through morvane_hid_set_output_report. The
     * rules of get_feature_report hold. */
    morvane_set_output_report_func set_output_report;
    /** Sends a feature report, through morvane_hid_set_feature_report. The
     * rules of get_feature_report hold. */
    morvane_set_feature_report_func set_feature_report;
    /** Reads a feature report into the buffer, through
     * morvane_hid_get_feature_report. Called only for an open record, from
     * any thread, also while another thread reads; no lock. Blocks for one
     * request to the pad. Byte 0 of the buffer is the report id; the buffer
     * and its length are the caller's. Only 1 is success; the driver sets
     * the last-error text. */
    morvane_get_feature_report_func get_feature_report;
    /** Any thread, any time; no lock; never blocks. A static text ("REAL",
     * or a driver module's own). */
    morvane_get_driver_name_func get_name;
    /** Never called by the library; drivers ask each other. Whether the
     * driver's own thread is meant to run. */
    morvane_driver_thread_func thread_running;
    /** Never called by the library; blocks until the driver's own thread
     * has ended. */
    morvane_driver_thread_wait_func wait_thread;
    /** Data: written by morvane_init only (1 when driver_init succeeded);
     * listing skips drivers without it. */
    uint8_t initialized;
    /** Called by morvane_destroy, for every registered driver, initialised
     * or not, after every driver_destroy; no lock; must not block. The last
     * call before the library forgets the table. */
    morvane_driver_shutdown_func shutdown;
    /** Filled by the library: the library-wide hot-plug callback list,
     * which morvane_init makes and morvane_destroy frees after every
     * driver_destroy. */
    get_hotplug_callbacks_func get_hotplug_callbacks;
    /** Called by morvane_free_device_list, after the record's
     * read-until-done thread ended, the record was closed (when open),
     * taken off the open-device list and the library's part released; no
     * lock; never from a reader of the record on another thread. Frees what
     * the driver allocated (path, model, manufacturer, driver_defined, the
     * record itself) and calls the library's release_record
     * (device/device_record.h) for the rest: the region tables, the
     * identifier, the callback list, the read thread, the private record
     * and any driver state kept in it. Calling that twice is harmless.
     * Returns 1. When an input callback frees its own record, the library
     * closes it and takes it off the open-device list at once, and calls
     * free_device when the read (or delivery) under way on that thread has
     * returned. */
    morvane_driver_device_free_func free_device;
    /** Filled by the library: sets the last-error text; any thread; takes
     * no lock. */
    morvane_report_error_func report_error;
    /** Filled by the library: writes a log record; any thread; takes only
     * the debug module's own locks. */
    morvane_debug_func debug;
    /** Filled by the library: parses one raw input report and calls the
     * record's input callbacks on the calling thread, from a snapshot of
     * the list, skipping one unregistered meanwhile; returns when they
     * have. The bytes stay the driver's. */
    morvane_deliver_input_report_func input_report;
};

/** Registers a driver table and fills its library members. Does nothing
 * before morvane_init or when the table is registered already.
 * @param driver the driver's static table */
MORVANE_API void morvane_add_device_driver(morvane_device_driver *driver);
/** Takes a table out of the registry; calls none of its operations.
 * @param driver the table to remove */
MORVANE_API void morvane_remove_device_driver(morvane_device_driver *driver);
/** @return the number of registered tables; 0 before morvane_init. */
MORVANE_API size_t morvane_get_driver_count(void);
/** @return the registry list itself (null before morvane_init and after
 * morvane_destroy); the caller must not change or free it. */
MORVANE_API morvane_list *morvane_get_drivers(void);
/** Sets the last-error text (at most 1022 characters; a longer text is
 * cut). Any thread.
 * @param format printf format of the text, followed by its arguments */
MORVANE_API void morvane_report_error_internal(const char *format, ...) MORVANE_PRINTF(1, 2);
/** @return the last-error buffer, as morvane_get_last_error does. */
MORVANE_API const char *morvane_get_last_error_internal(void);
/** Platform hook of morvane_init, called after the local driver was
 * registered. */
MORVANE_API void morvane_os_init(void);
/** Platform hook of morvane_init: registers the platform's further drivers
 * (Windows: the registry's driver modules and the session drivers). */
MORVANE_API void morvane_load_additional_drivers(void);
/** Platform hook of morvane_destroy, called last. */
MORVANE_API void morvane_os_destroy(void);

/** Parses one raw input report and calls the device's input callbacks on
 * the calling thread; the input_report member of every table.
 * @param device the open record the report came from
 * @param buffer the raw report, byte 0 its id; stays the caller's
 * @param length number of bytes in `buffer` */
MORVANE_API void morvane_get_driver_input_report(morvane_device *device, uint8_t *buffer,
                                                 size_t length);
/** Wakes the reader of every open device whose path equals `path`; the
 * woken read closes the device. Takes the open-device lock.
 * @param path the path of the removed pad */
MORVANE_API void morvane_handle_device_unplug(const char *path);
/** Wakes a read blocked on the device; never blocks.
 * @param device the record whose read to wake */
MORVANE_API void morvane_device_notify_close(morvane_device *device);
/** @return the open-device list (null before the first open and after
 * morvane_destroy); walk it only under morvane_lock_open_devices. */
MORVANE_API morvane_list *morvane_get_open_devices(void);
/** Replaces the open-device list pointer under the lock; the old list is
 * not freed.
 * @param list the new list, or null */
MORVANE_API void morvane_set_open_devices(morvane_list *list);
/** Takes the open-device lock (recursive); blocks while another thread
 * holds it. */
MORVANE_API void morvane_lock_open_devices(void);
/** Releases the open-device lock once. */
MORVANE_API void morvane_unlock_open_devices(void);

/** Parses a raw input report. A report 2 on a button region of an open
 * device becomes a button event (250 to 253) pointing into the device's
 * region table.
 * @param device the record the report came from
 * @param buffer the raw report, byte 0 its id
 * @param length number of bytes in `buffer`
 * @return a new report (free it with morvane_free_input_report), or null
 * with the last-error text set */
MORVANE_API morvane_input_report *morvane_parse_input_report(morvane_device *device,
                                                             uint8_t *buffer, size_t length);
/** @param buffer a raw report, byte 0 its id
 * @return the minimum length of the report whose id is buffer[0]; 0 for an
 * unknown id (with the last-error text set) */
MORVANE_API size_t morvane_get_input_report_expected_length(uint8_t *buffer);
/** Frees a report of morvane_parse_input_report.
 * @param report the report, or null */
MORVANE_API void morvane_free_input_report(morvane_input_report *report);
/** @return the library-wide hot-plug callback list, null while there is
 * none; the get_hotplug_callbacks member of every table. */
MORVANE_API morvane_list *morvane_get_device_callbacks(void);
/** Replaces the hot-plug list pointer; the old list is not freed.
 * @param list the new list, or null */
MORVANE_API void morvane_set_device_callbacks(morvane_list *list);

MORVANE_EXTERN_C_END

#endif
