/** @file
 * The client side of a remote session: every driver operation as a request
 * over a dispatch (morvane-serial.h), the handler of what the server sends
 * on its own (ping, attach and detach notices, version), and the active
 * flag of a remote driver.
 *
 * Device paths are the server's aliases ("1", "2", ...), while attach and
 * detach notices carry the server's own local path, which is passed to the
 * hot-plug callbacks unchanged. A failed send-and-wait (send failure,
 * time-out, cancellation, dispatch destroyed) sets no last-error text. */
#ifndef MORVANE_REMOTE_CLIENT_H
#define MORVANE_REMOTE_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"
#include "morvane-input.h"
#include "morvane-serial.h"

MORVANE_EXTERN_C_BEGIN

#define MORVANE_REMOTE_BULK_MAX_REPORTS 20
/* The client's protocol version, 2.0.0, with bulk reads. */
#define MORVANE_REMOTE_PROTOCOL_VERSION_MAJOR 2
#define MORVANE_REMOTE_PROTOCOL_VERSION_MINOR 0
#define MORVANE_REMOTE_PROTOCOL_VERSION_RELEASE 0
#define MORVANE_REMOTE_SUPPORTS_BULK 1

/* One attach or detach notice; the notice worker owns and frees it. */
typedef struct morvane_remote_hotplug_notice {
    morvane_hotplug_type type;
    char *path;
} morvane_remote_hotplug_notice;

/* Request operations; the remote drivers' slots pass their dispatch. */
MORVANE_API morvane_error_code morvane_remote_list_devices(morvane_serial_dispatch *dispatch,
                                                           morvane_device_driver *driver,
                                                           morvane_device **devices);
/* An open that timed out is followed by a CLOSE_REQUEST for the same path,
 * sent without waiting, so the server does not keep the pad open. */
MORVANE_API morvane_error_code morvane_remote_open_device(morvane_serial_dispatch *dispatch,
                                                          morvane_device *device);
/* Cancels the device's pending requests on every path. */
MORVANE_API morvane_error_code morvane_remote_close_device(morvane_serial_dispatch *dispatch,
                                                           morvane_device *device);
/* Waits without time-out for the server's input; each report is delivered
 * to the input callbacks on the calling thread while the device is open. A
 * failed read closes the device if it is still open. */
MORVANE_API morvane_error_code morvane_remote_device_read(morvane_serial_dispatch *dispatch,
                                                          morvane_device *device);
/* Output reports are not forwarded: nothing is sent and the result is 1. */
MORVANE_API morvane_error_code morvane_remote_hid_set_output_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);
MORVANE_API morvane_error_code morvane_remote_hid_set_feature_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);
/* A reply shorter than `length` fills only its own report_len bytes and
 * still returns 1. */
MORVANE_API morvane_error_code morvane_remote_hid_get_feature_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);

MORVANE_API void morvane_remote_cancel_device_requests(morvane_serial_dispatch *dispatch,
                                                       morvane_device *device);
/* The body of a remote driver's unhandled_func; takes the message. */
MORVANE_API void morvane_remote_handle_other_message(morvane_serial_dispatch *dispatch,
                                                     morvane_messages *message,
                                                     uint32_t pong_number);
/* Delivers one notice to the hot-plug callbacks and frees it. */
MORVANE_API void morvane_remote_notify_hotplug_thread(morvane_remote_hotplug_notice *notice);
MORVANE_API void morvane_remote_send_version_message(morvane_serial_dispatch *dispatch);

/* Notices of a dispatch reach the hot-plug callbacks in arrival order on
 * one worker thread. A remote driver starts the worker before its dispatch
 * reads and stops it (dropping what is still queued) after destroying the
 * dispatch. */
MORVANE_API morvane_error_code morvane_remote_start_notices(morvane_serial_dispatch *dispatch);
MORVANE_API void morvane_remote_stop_notices(morvane_serial_dispatch *dispatch);

/* A driver's pong number, from a generator of its own (the application's
 * rand() sequence is left alone). */
MORVANE_API uint32_t morvane_remote_new_pong_number(void);

MORVANE_API uint8_t morvane_remote_driver_active(morvane_device_driver *driver);
MORVANE_API void morvane_remote_driver_set_active(morvane_device_driver *driver, uint8_t value);

MORVANE_EXTERN_C_END

#endif
