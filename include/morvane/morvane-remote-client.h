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

/** The most input reports one bulk read reply carries. */
#define MORVANE_REMOTE_BULK_MAX_REPORTS 20
/** The client's protocol version: major. */
#define MORVANE_REMOTE_PROTOCOL_VERSION_MAJOR 2
/** The client's protocol version: minor. */
#define MORVANE_REMOTE_PROTOCOL_VERSION_MINOR 0
/** The client's protocol version: release. */
#define MORVANE_REMOTE_PROTOCOL_VERSION_RELEASE 0
/** The client reads in bulk. */
#define MORVANE_REMOTE_SUPPORTS_BULK 1

/** One attach or detach notice of the server; the notice worker owns and
 * frees it. */
typedef struct morvane_remote_hotplug_notice {
    morvane_hotplug_type type;  ///< attached or detached
    char *path;                 ///< the pad's path on the server's machine, a heap copy
} morvane_remote_hotplug_notice;

/** Asks the server for its pads (DEVICEENUM_REQUEST) and builds a chain of
 * records; blocks until the reply or the time-out (4 to 6 s).
 * @param dispatch the session's dispatch
 * @param driver the remote driver's table, set as each record's driver
 * @param devices receives the first record of the chain
 * @return 1; 0 when the send or the wait failed or the server refused */
MORVANE_API morvane_error_code morvane_remote_list_devices(morvane_serial_dispatch *dispatch,
                                                           morvane_device_driver *driver,
                                                           morvane_device **devices);
/** Asks the server to open the pad; blocks until the reply or the
 * time-out. An open that timed out is followed by a CLOSE_REQUEST for the
 * same path, sent without waiting, so the server does not keep the pad
 * open.
 * @param dispatch the session's dispatch
 * @param device the record
 * @return 1; 0 when the send or the wait failed or the server refused */
MORVANE_API morvane_error_code morvane_remote_open_device(morvane_serial_dispatch *dispatch,
                                                          morvane_device *device);
/** Cancels the device's pending requests and asks the server to close the
 * pad; blocks until the reply or the time-out.
 * @param dispatch the session's dispatch
 * @param device the record
 * @return 1; 0 when the send or the wait failed or the server refused */
MORVANE_API morvane_error_code morvane_remote_close_device(morvane_serial_dispatch *dispatch,
                                                           morvane_device *device);
/** Blocks without time-out until the server has input for the pad (or the
 * device's requests are cancelled); each report is delivered
 * to the input callbacks on the calling thread while the device is open.
 * A failed read closes the device if it is still open.
 * @param dispatch the session's dispatch
 * @param device the record
 * @return 1 after a reply; 0 when the record is not open or the read
 * failed */
MORVANE_API morvane_error_code morvane_remote_device_read(morvane_serial_dispatch *dispatch,
                                                          morvane_device *device);
/** Output reports are not forwarded: nothing is sent.
 * @param dispatch the session's dispatch
 * @param device the record
 * @param buffer the report, byte 0 its id
 * @param length number of bytes
 * @return 1 */
MORVANE_API morvane_error_code morvane_remote_hid_set_output_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);
/** Sends a feature report to the server's pad; blocks until the reply or the
 * time-out.
 * @param dispatch the session's dispatch
 * @param device the record
 * @param buffer the report, byte 0 its id
 * @param length number of bytes
 * @return 1; 0 when the send or the wait failed or the server refused */
MORVANE_API morvane_error_code morvane_remote_hid_set_feature_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);
/** Reads a feature report from the server's pad into `buffer`; blocks
 * until the reply or the time-out.
 * @param dispatch the session's dispatch
 * @param device the record
 * @param buffer byte 0 the report id; receives the report
 * @param length size of `buffer`
 * @return 1; 0 when the send or the wait failed or the server refused. A reply
 *         shorter than `length` fills only its own report_len bytes and still
 *         returns 1. A `length` of 0 leaves no byte for the report id: the
 *         result is 0 with nothing sent and no last-error text set. */
MORVANE_API morvane_error_code morvane_remote_hid_get_feature_report(
    morvane_serial_dispatch *dispatch, morvane_device *device, uint8_t *buffer, size_t length);

/** Ends every pending request of the device on the dispatch at once; their
 * callers return failure.
 * @param dispatch the session's dispatch
 * @param device the record */
MORVANE_API void morvane_remote_cancel_device_requests(morvane_serial_dispatch *dispatch,
                                                       morvane_device *device);
/** The body of a remote driver's unhandled_func, on the dispatch's read
 * thread: answers pings, queues attach and detach notices, takes note of
 * the server's version. Takes (frees) the message.
 * @param dispatch the session's dispatch
 * @param message the message
 * @param pong_number the driver's pong number */
MORVANE_API void morvane_remote_handle_other_message(morvane_serial_dispatch *dispatch,
                                                     morvane_messages *message,
                                                     uint32_t pong_number);
/** Delivers one notice to the hot-plug callbacks on the calling thread and
 * frees it.
 * @param notice the notice */
MORVANE_API void morvane_remote_notify_hotplug_thread(morvane_remote_hotplug_notice *notice);
/** Sends the client's version message without waiting.
 * @param dispatch the session's dispatch */
MORVANE_API void morvane_remote_send_version_message(morvane_serial_dispatch *dispatch);

/** Starts the dispatch's notice worker: notices reach the hot-plug
 * callbacks in arrival order on that thread. Start it before the dispatch
 * reads.
 * @param dispatch the session's dispatch
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_remote_start_notices(morvane_serial_dispatch *dispatch);
/** Stops the notice worker, dropping what is still queued; blocks until it
 * has ended. Call it after destroying the dispatch.
 * @param dispatch the session's dispatch */
MORVANE_API void morvane_remote_stop_notices(morvane_serial_dispatch *dispatch);

/** @return a driver's pong number, from a generator of its own (the
 * application's rand() sequence is left alone). */
MORVANE_API uint32_t morvane_remote_new_pong_number(void);

/** @param driver a remote driver's table
 * @return whether the driver is active (its session connected) */
MORVANE_API uint8_t morvane_remote_driver_active(morvane_device_driver *driver);
/** Sets whether a remote driver is active.
 * @param driver a remote driver's table
 * @param value 1 active, 0 not */
MORVANE_API void morvane_remote_driver_set_active(morvane_device_driver *driver, uint8_t value);

MORVANE_EXTERN_C_END

#endif
