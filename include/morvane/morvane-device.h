/* The pad record, the driver operation table, the library life cycle and
 * the device life cycle (list, open, read, close). */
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

/* Report ids 0 to 254 of the report-descriptor map. */
#define MORVANE_HID_REPORT_MAP_SIZE 255

#if defined(_WIN32)
typedef struct morvane_device_os_params {
    void *handle;
    void *interruptEvent;
    void *readEvent;
    void *readUntilDoneThread;
    uint32_t readUntilDoneThreadId;
} morvane_device_os_params;
#else
typedef struct morvane_device_os_params {
    int32_t handle;
    uint8_t interrupted;
    pthread_t readUntilDoneThread;
    uint8_t hid_report_map[MORVANE_HID_REPORT_MAP_SIZE];
} morvane_device_os_params;
#endif

struct morvane_device {
    char *path;
    uint16_t product_id;
    uint16_t vendor_id;
    char *model;
    char *manufacturer;
    uint8_t *uuid;
    uint8_t open;
    uint8_t button_down;
    uint8_t last_button;
    morvane_hid_feature_display_info display_info;
    morvane_hid_feature_version version_info;
    morvane_device_region_info *regions;
    morvane_list *input_callbacks;
    void *user_defined;
    struct morvane_device *next;
    struct morvane_device_driver *driver;
    void *driver_defined;
    void *font;
    morvane_device_os_params parameters;
};

/* The driver contract.
 *
 * Every device operation reaches the pad through the `driver` member of its
 * record. A driver keeps one static table; its address is the driver's
 * identity in the registry. Members 15, 17, 18 and 19 stay empty in the
 * static table and are filled by morvane_add_device_driver; all others are
 * the driver's own. Codes are MORVANE_CODE_SUCCESS (1) or MORVANE_CODE_ERROR
 * (0); "1" below means exactly 1 unless said otherwise. "No lock" means the
 * caller holds none of the library's locks (lock order below).
 *
 *  1 driver_init      morvane_init, once per init, in registry order, on
 *                     the application's thread; no lock. May block while
 *                     it starts its threads and channels (REAL: udev
 *                     monitor, milliseconds). Any non-zero result is
 *                     success and sets `initialized`. A second init may
 *                     start nothing new (REAL does so).
 *  2 driver_destroy   morvane_destroy, only when `initialized`; no lock.
 *                     Blocks until the driver's own threads have stopped
 *                     (REAL: wakes and joins its hot-plug thread at once;
 *                     detaches it when called on that thread). The result
 *                     is not looked at. Open devices stay open.
 *  3 open_device      morvane_open_device, for a record of this driver that
 *                     is not open; no lock. May block on the open itself
 *                     (REAL: open(2) and two descriptor requests). Only 1
 *                     is success; on failure the driver leaves nothing
 *                     open and sets the last-error text.
 *  4 close_device     morvane_close_device after `open` was cleared, the
 *                     read woken (extension below) and the attachments
 *                     released, also from an input callback on the read
 *                     thread and after a failed open; no lock (a Windows
 *                     driver's destroy closes under the open-device lock,
 *                     which is recursive). Blocks until no other thread
 *                     uses the device's channel any more, which the
 *                     wake-up makes short (REAL: the woken poll returns at
 *                     once). Its code is handed to the caller.
 *  5 list_devices     morvane_list_devices, for initialised drivers, with
 *                     the table itself; no lock. May block on enumeration.
 *                     Builds a chain of zero-filled records (path,
 *                     product_id, vendor_id, model, manufacturer, driver =
 *                     this table); the chain counts only with 1 and a
 *                     non-null head. The records belong to the caller.
 *  6 device_read      morvane_device_read: the application's thread or the
 *                     read-until-done thread; no lock. Blocks for at most
 *                     one read wait (REAL: one second, ended at once by
 *                     wake_blocked_read). Hands each report that arrives to
 *                     input_report on the calling thread, holding nothing
 *                     that close_device waits for, since a callback may
 *                     close or free the device. 1 after the wait, with or
 *                     without a report; 0 when the record is not open or
 *                     the read failed (the driver then closed the device
 *                     with morvane_close_device). A read woken by
 *                     wake_blocked_read closes the device when it is still
 *                     open (an unplug).
 *  7 set_output_report  through morvane_hid_set_output_report, only for an
 *  8 set_feature_report open record, from any thread, also while another
 *  9 get_feature_report thread reads; no lock. Blocks for one request to
 *                     the pad. Byte 0 of the buffer is the report id; the
 *                     buffer and its length are the caller's. Only 1 is
 *                     success; the driver sets the last-error text.
 * 10 get_name         any thread, any time; no lock; never blocks. A static
 *                     text ("REAL", or a driver module's own).
 * 11 thread_running   never called by the library; drivers ask each other.
 *                     Whether the driver's own thread is meant to run.
 * 12 wait_thread      never called by the library; blocks until the
 *                     driver's own thread has ended.
 * 13 initialized      data: written by morvane_init only (1 when
 *                     driver_init succeeded); listing skips drivers without
 *                     it.
 * 14 shutdown         morvane_destroy, for every registered driver,
 *                     initialised or not, after every driver_destroy; no
 *                     lock; must not block. The last call before the
 *                     library forgets the table.
 * 15 get_hotplug_callbacks  filled by the library: the library-wide
 *                     hot-plug callback list, which morvane_init makes and
 *                     morvane_destroy frees after every driver_destroy.
 * 16 free_device      morvane_free_device_list, after the record's
 *                     read-until-done thread ended, the record was closed
 *                     (when open), taken off the open-device list and the
 *                     library's part released; no lock; never from a
 *                     reader of the record on another thread. Frees what
 *                     the driver allocated (path, model, manufacturer,
 *                     driver_defined, the record itself) and calls the
 *                     library's release_record (device/device_record.h)
 *                     for the rest: the region tables, the identifier, the
 *                     callback list, the read thread, the private record
 *                     and any driver state kept in it. Calling that twice
 *                     is harmless. Returns 1.
 * 17 report_error     filled by the library: sets the last-error text; any
 *                     thread; takes no lock.
 * 18 debug            filled by the library: writes a log record; any
 *                     thread; takes only the debug module's own locks.
 * 19 input_report     filled by the library: parses one raw input report
 *                     and calls the record's input callbacks on the calling
 *                     thread, from a snapshot of the list; returns when
 *                     they have. The bytes stay the driver's.
 *
 * Beyond the table, a driver may register a DriverExtension
 * (device/driver_extension.h): wake_blocked_read, called by
 * morvane_device_notify_close (from close and, under the open-device lock,
 * from morvane_handle_device_unplug); it must not block.
 *
 * Who frees what: the driver allocates and frees the record, its texts and
 * driver_defined. The library allocates and frees `uuid`, `regions` (and
 * every table it replaced while the device was open), `input_callbacks`,
 * the read-until-done thread and the private record; open attaches them,
 * close (or a failed open) releases them, release_record releases what is
 * left when the record is freed.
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

typedef morvane_error_code (*morvane_driver_init_func)(void);
typedef morvane_error_code (*morvane_driver_destroy_func)(struct morvane_device_driver *driver);
typedef morvane_error_code (*morvane_open_device_func)(morvane_device *device);
typedef morvane_error_code (*morvane_close_device_func)(morvane_device *device);
typedef morvane_error_code (*morvane_list_devices_func)(struct morvane_device_driver *driver,
                                                        morvane_device **devices);
typedef morvane_error_code (*morvane_read_device_func)(morvane_device *device);
typedef morvane_error_code (*morvane_set_output_report_func)(morvane_device *device,
                                                             uint8_t *buffer, size_t length);
typedef morvane_error_code (*morvane_set_feature_report_func)(morvane_device *device,
                                                              uint8_t *buffer, size_t length);
typedef morvane_error_code (*morvane_get_feature_report_func)(morvane_device *device,
                                                              uint8_t *buffer, size_t length);
typedef const char *(*morvane_get_driver_name_func)(void);
typedef uint8_t (*morvane_driver_thread_func)(void);
typedef void (*morvane_driver_thread_wait_func)(void);
typedef void (*morvane_driver_shutdown_func)(void);
typedef morvane_list *(*get_hotplug_callbacks_func)(void);
typedef morvane_error_code (*morvane_driver_device_free_func)(morvane_device *device);
typedef void (*morvane_report_error_func)(const char *format, ...) MORVANE_PRINTF(1, 2);
typedef void (*morvane_debug_func)(const char *function, const char *file, int line,
                                   morvane_debug_level level, const char *format, ...)
    MORVANE_PRINTF(5, 6);
typedef void (*morvane_deliver_input_report_func)(morvane_device *device, uint8_t *buffer,
                                                  size_t length);

struct morvane_device_driver {
    morvane_driver_init_func driver_init;
    morvane_driver_destroy_func driver_destroy;
    morvane_open_device_func open_device;
    morvane_close_device_func close_device;
    morvane_list_devices_func list_devices;
    morvane_read_device_func device_read;
    morvane_set_output_report_func set_output_report;
    morvane_set_feature_report_func set_feature_report;
    morvane_get_feature_report_func get_feature_report;
    morvane_get_driver_name_func get_name;
    morvane_driver_thread_func thread_running;
    morvane_driver_thread_wait_func wait_thread;
    uint8_t initialized;
    morvane_driver_shutdown_func shutdown;
    get_hotplug_callbacks_func get_hotplug_callbacks;
    morvane_driver_device_free_func free_device;
    morvane_report_error_func report_error;
    morvane_debug_func debug;
    morvane_deliver_input_report_func input_report;
};

/* Library life cycle, last error and version. */
MORVANE_API void morvane_init(void);
MORVANE_API void morvane_destroy(void);
MORVANE_API const char *morvane_get_last_error(void);
MORVANE_API const char *morvane_get_ordavis_version(void);
MORVANE_API unsigned int morvane_get_ordavis_version_major(void);
MORVANE_API unsigned int morvane_get_ordavis_version_minor(void);
MORVANE_API unsigned int morvane_get_ordavis_version_release(void);
MORVANE_API const char *morvane_get_ordavis_build_date(void);

/* Driver registry and library-internal hooks used by drivers, the remote
 * server and the bindings. */
MORVANE_API void morvane_add_device_driver(morvane_device_driver *driver);
MORVANE_API void morvane_remove_device_driver(morvane_device_driver *driver);
MORVANE_API size_t morvane_get_driver_count(void);
MORVANE_API morvane_list *morvane_get_drivers(void);
MORVANE_API void morvane_report_error_internal(const char *format, ...) MORVANE_PRINTF(1, 2);
MORVANE_API const char *morvane_get_last_error_internal(void);
MORVANE_API void morvane_os_init(void);
MORVANE_API void morvane_load_additional_drivers(void);
MORVANE_API void morvane_os_destroy(void);

/* Device life cycle. */
MORVANE_API morvane_error_code morvane_list_devices(morvane_device **devices);
MORVANE_API void morvane_free_device_list(morvane_device *devices);
MORVANE_API uint32_t morvane_count_device_list(morvane_device *devices);
MORVANE_API morvane_error_code morvane_open_device(morvane_device *device);
MORVANE_API morvane_error_code morvane_close_device(morvane_device *device);
MORVANE_API morvane_error_code morvane_device_read(morvane_device *device);
MORVANE_API void morvane_device_read_until_done(morvane_device *device);
MORVANE_API void morvane_device_read_done(morvane_device *device);

MORVANE_API void morvane_get_driver_input_report(morvane_device *device, uint8_t *buffer,
                                                 size_t length);
MORVANE_API void morvane_handle_device_unplug(const char *path);
MORVANE_API void morvane_device_notify_close(morvane_device *device);
MORVANE_API morvane_list *morvane_get_open_devices(void);
MORVANE_API void morvane_set_open_devices(morvane_list *list);
MORVANE_API void morvane_lock_open_devices(void);
MORVANE_API void morvane_unlock_open_devices(void);

MORVANE_EXTERN_C_END

#endif
