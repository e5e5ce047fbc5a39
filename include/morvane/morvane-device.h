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
