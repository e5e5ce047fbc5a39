/** @file
 * The remote message protocol and its dispatch: the 21 message types of a
 * remote session, their encoder and decoder, and the dispatch object that
 * joins one byte channel to them (receive ring, request numbering, reply
 * matching, time-outs).
 *
 * Wire format: a 5-byte header (type, then the sequence number
 * little-endian) and the body of the type; lengths, counts and ids in the
 * body are big-endian. A message never exceeds MORVANE_SERIAL_BUFFER_SIZE
 * bytes: the encoder refuses a longer one and the decoder treats a longer
 * one as a broken stream. */
#ifndef MORVANE_SERIAL_H
#define MORVANE_SERIAL_H

#include <stdint.h>
#include <time.h>

#include "morvane-event.h"
#include "morvane-export.h"
#include "morvane-list.h"
#include "morvane-types.h"

MORVANE_EXTERN_C_BEGIN

/** The largest message, in bytes. */
#define MORVANE_SERIAL_BUFFER_SIZE 4096
/** Size of a dispatch's receive ring, in bytes. */
#define MORVANE_DISPATCH_BUFFER_SIZE 51200
/** The first sequence number a dispatch gives out. */
#define MORVANE_SERIAL_FIRST_SEQ 10
/** Seconds after which a request with the time-out flag may fail (it fails
 * between this and two seconds more). */
#define MORVANE_DISPATCH_TIMEOUT_SECONDS 4

/** The message types of a remote session (byte 0 of the header). */
typedef enum morvane_serial_message_types {
    MORVANE_MESSAGE_DEVICEENUM_REQUEST = 1,
    MORVANE_MESSAGE_DEVICEENUM_RESPONSE = 2,
    MORVANE_MESSAGE_OPEN_REQUEST = 3,
    MORVANE_MESSAGE_OPEN_RESPONSE = 4,
    MORVANE_MESSAGE_CLOSE_REQUEST = 5,
    MORVANE_MESSAGE_CLOSE_RESPONSE = 6,
    MORVANE_MESSAGE_READ_REQUEST = 7,
    MORVANE_MESSAGE_READ_RESPONSE = 8,
    MORVANE_MESSAGE_SET_OUTPUT_REQUEST = 9,
    MORVANE_MESSAGE_SET_OUTPUT_RESPONSE = 10,
    MORVANE_MESSAGE_SET_FEATURE_REQUEST = 11,
    MORVANE_MESSAGE_SET_FEATURE_RESPONSE = 12,
    MORVANE_MESSAGE_GET_FEATURE_REQUEST = 13,
    MORVANE_MESSAGE_GET_FEATURE_RESPONSE = 14,
    MORVANE_MESSAGE_DEVICE_ATTACH = 15,
    MORVANE_MESSAGE_DEVICE_DETACH = 16,
    MORVANE_MESSAGE_PING = 17,
    MORVANE_MESSAGE_PONG = 18,
    MORVANE_MESSAGE_READ_BULK_REQUEST = 19,
    MORVANE_MESSAGE_READ_BULK_RESPONSE = 20,
    MORVANE_MESSAGE_VERSION_INFO = 21
} morvane_serial_message_types;

/** The header every message starts with. Texts and byte fields of a
 * message own heap blocks. A decoded field carries one zero byte behind its
 * bytes (bulk reports excepted), so a text can be used as a C string. A
 * length of 0 decodes to a null pointer for the path of OPEN and CLOSE
 * requests, the error of OPEN and CLOSE responses and the report of a
 * READ_RESPONSE, and to an empty block everywhere else. */
typedef struct morvane_message_common {
    morvane_serial_message_types
        message_id;  ///< the type: which member of morvane_messages is valid
    /** A request's number, which its reply repeats; 0 in messages that
     * answer nothing, except PING (1) and PONG (the client's pong number). */
    uint32_t seq_num;
} morvane_message_common;

/** DEVICEENUM_REQUEST (1): asks the server for its pads. */
typedef struct morvane_message_deviceenum_request {
    morvane_message_common common;  ///< type and sequence number
} morvane_message_deviceenum_request;

/** One pad of a DEVICEENUM_RESPONSE. */
typedef struct morvane_message_device {
    uint32_t path_len;          ///< bytes of path
    char *path;                 ///< the pad's path on this link (the server's alias)
    uint16_t product_id;        ///< USB product id
    uint16_t vendor_id;         ///< USB vendor id
    uint32_t model_len;         ///< bytes of model
    uint8_t *model;             ///< USB product string
    uint32_t manufacturer_len;  ///< bytes of manufacturer
    uint8_t *manufacturer;      ///< USB manufacturer string
} morvane_message_device;

/** DEVICEENUM_RESPONSE (2): the server's pads. */
typedef struct morvane_message_deviceenum_response {
    morvane_message_common common;        ///< type and sequence number
    uint8_t device_count;                 ///< number of pads
    morvane_message_device *device_list;  ///< device_count pads
} morvane_message_deviceenum_response;

/** OPEN_REQUEST (3): open a pad. */
typedef struct morvane_message_open_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
} morvane_message_open_request;

/** OPEN_RESPONSE (4). */
typedef struct morvane_message_open_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint32_t error_len;             ///< bytes of error
    char *error;                    ///< the failure text
} morvane_message_open_response;

/** CLOSE_REQUEST (5): close a pad. */
typedef struct morvane_message_close_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
} morvane_message_close_request;

/** CLOSE_RESPONSE (6). */
typedef struct morvane_message_close_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint32_t error_len;             ///< bytes of error
    char *error;                    ///< the failure text
} morvane_message_close_response;

/** READ_REQUEST (7): one input report of a pad; answered when the pad
 * has input. */
typedef struct morvane_message_read_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
} morvane_message_read_request;

/** READ_RESPONSE (8). On failure the error text travels in report /
 * report_len, report_id 0. */
typedef struct morvane_message_read_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint8_t report_id;              ///< the report's first byte; 0 without a report
    uint32_t report_len;            ///< bytes of report
    uint8_t *report;                ///< the input report, report id first, or the failure text
} morvane_message_read_response;

/** SET_OUTPUT_REQUEST (9): send an output report. */
typedef struct morvane_message_set_output_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint32_t report_len;            ///< bytes of report
    uint8_t *report;                ///< the report, report id first
} morvane_message_set_output_request;

/** SET_OUTPUT_RESPONSE (10). */
typedef struct morvane_message_set_output_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint32_t error_len;             ///< bytes of error
    char *error;                    ///< the failure text
} morvane_message_set_output_response;

/** SET_FEATURE_REQUEST (11): send a feature report. */
typedef struct morvane_message_set_feature_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint32_t report_len;            ///< bytes of report
    uint8_t *report;                ///< the report, report id first
} morvane_message_set_feature_request;

/** SET_FEATURE_RESPONSE (12). */
typedef struct morvane_message_set_feature_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint32_t error_len;             ///< bytes of error
    char *error;                    ///< the failure text
} morvane_message_set_feature_response;

/** GET_FEATURE_REQUEST (13): read a feature report. report_len is the
 * buffer length wanted; no report bytes travel. */
typedef struct morvane_message_get_feature_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t report_id;              ///< the feature report wanted
    uint32_t report_len;            ///< the buffer length wanted
} morvane_message_get_feature_request;

/** GET_FEATURE_RESPONSE (14). On failure the error text travels in
 * report / report_len. */
typedef struct morvane_message_get_feature_response {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint8_t success;                ///< 1 success, 0 failure
    uint32_t report_len;            ///< bytes of report
    uint8_t *report;                ///< the feature report, report id first, or the failure text
} morvane_message_get_feature_response;

/** DEVICE_ATTACH (15): a pad was plugged in at the server. */
typedef struct morvane_message_device_attach {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the pad's path on the server's machine
} morvane_message_device_attach;

/** DEVICE_DETACH (16): a pad was pulled out at the server. */
typedef struct morvane_message_device_detach {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the pad's path on the server's machine
} morvane_message_device_detach;

/** PING (17): the server's liveness check. */
typedef struct morvane_message_ping {
    morvane_message_common common;  ///< type and sequence number
} morvane_message_ping;

/** PONG (18): the answer to a PING. */
typedef struct morvane_message_pong {
    morvane_message_common common;  ///< type and sequence number
} morvane_message_pong;

/** READ_BULK_REQUEST (19): up to maximum_reports input reports of a
 * pad; answered when the pad has input. */
typedef struct morvane_message_read_bulk_request {
    morvane_message_common common;  ///< type and sequence number
    uint32_t path_len;              ///< bytes of path
    char *path;                     ///< the device path
    uint32_t maximum_reports;       ///< the most reports the reply may carry
} morvane_message_read_bulk_request;

/** One report of a bulk reply, stored in exactly report_len bytes. */
typedef struct morvane_message_read_bulk_report {
    uint8_t report_id;    ///< the report's first byte
    uint32_t report_len;  ///< bytes of report
    uint8_t *report;      ///< the input report, report id first
} morvane_message_read_bulk_report;

/** READ_BULK_RESPONSE (20). With success the reports travel, without
 * it error_len / error_msg. */
typedef struct morvane_message_read_bulk_response {
    morvane_message_common common;              ///< type and sequence number
    uint32_t path_len;                          ///< bytes of path
    char *path;                                 ///< the device path
    uint8_t success;                            ///< 1 success, 0 failure
    uint32_t error_len;                         ///< without success: bytes of error_msg
    char *error_msg;                            ///< without success: the failure text
    uint32_t report_count;                      ///< with success: number of reports
    morvane_message_read_bulk_report *reports;  ///< with success: report_count reports
} morvane_message_read_bulk_response;

/** VERSION_INFO (21): a side's protocol version. The encoder always
 * writes total_len 4; a decoded body shorter than 4 bytes leaves the missing
 * fields 0. */
typedef struct morvane_message_version_info {
    morvane_message_common common;  ///< type and sequence number
    uint32_t total_len;             ///< bytes of the body after total_len
    uint8_t version_major;          ///< protocol version: major
    uint8_t version_minor;          ///< protocol version: minor
    uint8_t version_release;        ///< protocol version: release
    uint8_t supports_bulk;          ///< non-zero: the side handles bulk reads
} morvane_message_version_info;

/** Any message: `common.message_id` tells which member is valid. */
typedef union morvane_messages {
    morvane_message_common common;                              ///< the header of every message
    morvane_message_deviceenum_request enum_request;            ///< 1
    morvane_message_deviceenum_response enum_response;          ///< 2
    morvane_message_open_request open_request;                  ///< 3
    morvane_message_open_response open_response;                ///< 4
    morvane_message_close_request close_request;                ///< 5
    morvane_message_close_response close_response;              ///< 6
    morvane_message_read_request read_request;                  ///< 7
    morvane_message_read_response read_response;                ///< 8
    morvane_message_set_output_request output_request;          ///< 9
    morvane_message_set_output_response output_response;        ///< 10
    morvane_message_set_feature_request set_feature_request;    ///< 11
    morvane_message_set_feature_response set_feature_response;  ///< 12
    morvane_message_get_feature_request get_feature_request;    ///< 13
    morvane_message_get_feature_response get_feature_response;  ///< 14
    morvane_message_device_attach device_attach;                ///< 15
    morvane_message_device_detach device_detach;                ///< 16
    morvane_message_ping ping;                                  ///< 17
    morvane_message_pong pong;                                  ///< 18
    morvane_message_read_bulk_request read_bulk_req;            ///< 19
    morvane_message_read_bulk_response read_bulk_resp;          ///< 20
    morvane_message_version_info version;                       ///< 21
} morvane_messages;

/** Writes bytes to the channel. Transport functions take no context, so an
 * owner keeps its channel where its functions find it. */
typedef morvane_error_code (*morvane_serial_write_func)(const uint8_t *bytes, uint32_t length);
/** Blocks until at least one byte has arrived; 0 once the channel failed. */
typedef morvane_error_code (*morvane_serial_read_func)(uint8_t *buffer, uint32_t capacity,
                                                       uint32_t *count);
/** Receives a message no request waits for; takes ownership of it and
 * frees it with morvane_free_message. */
typedef void (*morvane_serial_unhandled_func)(morvane_messages *message);

/** One pending request of a dispatch (morvane_serial_send_get_message). */
typedef struct morvane_dispatch_event {
    char *path;                    ///< copy of the device path the request is for, or null
    uint32_t seq_num;              ///< the request's sequence number
    morvane_event response_event;  ///< set when the reply is attached or the request failed
    morvane_event done_event;      ///< set by the requester once it has taken its outcome
    morvane_messages *reply;       ///< the reply, attached by the read thread; null until then
    uint8_t failed;                ///< 1 once the request failed (time-out, cancellation, destroy)
    time_t created;                ///< when it was listed: whole seconds of a monotonic clock
    uint8_t timeout;  ///< 1: without a reply the request fails 4 to 6 seconds after it was sent
} morvane_dispatch_event;

/** Joins one byte channel to the message protocol: a receive ring, a read
 * thread that decodes messages and hands each reply to its request, a
 * watchdog that fails requests that wait too long and, with a read_func, an
 * input thread that pumps the channel into the ring. The owner allocates it
 * zero-filled, calls morvane_message_create_dispatch, sets its functions and
 * starts its threads (morvane_message_create_dispatch_read_thread). */
typedef struct morvane_serial_dispatch {
    uint32_t seq_num;         ///< next sequence number to give out
    morvane_mutex seq_mutex;  ///< guards seq_num
    morvane_list
        *dispatch_events;          ///< the pending requests (morvane_dispatch_event), in send order
    morvane_mutex dispatch_mutex;  ///< guards dispatch_events and its records
    uint8_t *input_buffer;         ///< the receive ring, MORVANE_DISPATCH_BUFFER_SIZE bytes
    uint32_t input_buffer_len;     ///< size of the ring
    uint32_t input_buffer_write_pos;       ///< where the next received byte goes
    uint32_t input_buffer_read_pos;        ///< where the next byte is taken from
    uint32_t input_buffer_data_len;        ///< bytes stored and not yet taken
    morvane_mutex input_buffer_mutex;      ///< guards the ring and its counters
    morvane_event input_buffer_event;      ///< set when bytes arrive and when the dispatch closes
    morvane_thread read_thread;            ///< the read thread
    uint8_t read_thread_closing;           ///< 1 once destroy has begun: ring reads give up
    uint8_t read_thread_running;           ///< the read thread loops while it is 1
    morvane_thread input_thread;           ///< the input thread (only with a read_func)
    uint8_t input_thread_running;          ///< the input thread loops while it is 1
    morvane_serial_write_func write_func;  ///< sends one encoded message on the channel
    /** Blocking channel read; null where the owner appends received bytes
     * itself (morvane_message_write_to_dispatch). */
    morvane_serial_read_func read_func;
    /** Receives every decoded message that answers no pending request, on
     * the read thread; it must not wait for a reply on this dispatch. */
    morvane_serial_unhandled_func unhandled_func;
    morvane_thread watchdog_thread;    ///< the watchdog
    uint32_t watchdog_thread_running;  ///< the watchdog loops while it is not 0
} morvane_serial_dispatch;

/** Encodes a message and writes it through the dispatch's write_func,
 * without waiting for a reply.
 * @param dispatch the dispatch
 * @param message the message; stays the caller's
 * @return 1; 0 when it cannot be encoded (longer than
 * MORVANE_SERIAL_BUFFER_SIZE) or the write failed */
MORVANE_API morvane_error_code morvane_serial_send_message(morvane_serial_dispatch *dispatch,
                                                           morvane_messages *message);
/** Reads and decodes the next message from the dispatch's ring; blocks
 * until it has arrived.
 * @param dispatch the dispatch
 * @param message receives a new message (free it with morvane_free_message)
 * @return 1; 0 when the dispatch is closing or the stream is broken */
MORVANE_API morvane_error_code morvane_serial_get_message(morvane_serial_dispatch *dispatch,
                                                          morvane_messages **message);
/** Frees a message and what it holds.
 * @param message the message, or null */
MORVANE_API void morvane_free_message(morvane_messages *message);

/** Reads one type's body (the header is already consumed) into a
 * zero-filled message; on 0 the message has been freed. */
typedef morvane_error_code (*morvane_serial_body_reader)(morvane_serial_dispatch *dispatch,
                                                         morvane_messages *message,
                                                         uint8_t *buffer);
/** Declares a body reader of the type morvane_serial_body_reader. */
#define MORVANE_SERIAL_BODY_READER(name)                                   \
    MORVANE_API morvane_error_code name(morvane_serial_dispatch *dispatch, \
                                        morvane_messages *message, uint8_t *buffer)
/** @name Body readers
 * One per message type.
 * @{ */
/** Reads one type's body from the dispatch (the header is already
 * consumed) into a zero-filled message; blocks until the bytes have
 * arrived.
 * @param dispatch the dispatch
 * @param message the message to fill
 * @param buffer scratch space of MORVANE_SERIAL_BUFFER_SIZE bytes
 * @return 1; 0 when the body is broken or the dispatch closes (the message
 * has then been freed) */
MORVANE_SERIAL_BODY_READER(morvane_serial_process_deviceenum_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_deviceenum_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_open_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_open_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_close_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_close_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_read_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_read_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_set_output_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_set_output_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_set_feature_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_set_feature_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_get_feature_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_get_feature_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_device_attach);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_device_detach);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_ping);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_pong);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_read_bulk_request);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_read_bulk_response);
MORVANE_SERIAL_BODY_READER(morvane_serial_process_version_info);
/** @} */
#undef MORVANE_SERIAL_BODY_READER

/** Sets up a zero-filled dispatch (allocated by the owner with calloc):
 * ring, locks and sequence numbers. Then the owner sets its functions and
 * starts its threads.
 * @param dispatch the dispatch
 * @return 1; 0 for a null dispatch or when memory ran out */
MORVANE_API morvane_error_code morvane_message_create_dispatch(morvane_serial_dispatch *dispatch);
/** Starts the dispatch's read thread and watchdog, and its input thread
 * when the owner supplied a read_func.
 * @param dispatch the dispatch */
MORVANE_API void morvane_message_create_dispatch_read_thread(morvane_serial_dispatch *dispatch);
/** Stops the dispatch's threads (blocks until they have ended), fails its
 * pending requests and frees it. The owner makes its read_func return
 * first.
 * @param dispatch the dispatch */
MORVANE_API void morvane_message_destroy_dispatch(morvane_serial_dispatch *dispatch);

/** Appends received bytes to the ring: all of them, or none when they do
 * not fit.
 * @param dispatch the dispatch
 * @param bytes the bytes
 * @param count number of bytes
 * @return 1; 0 when they do not fit */
MORVANE_API morvane_error_code morvane_message_write_to_dispatch(morvane_serial_dispatch *dispatch,
                                                                 const uint8_t *bytes,
                                                                 uint32_t count);
/** Takes exactly n bytes from the ring; blocks until they have arrived.
 * @param dispatch the dispatch
 * @param buffer receives the bytes
 * @param n number of bytes
 * @return 1; 0 once the dispatch is closing or its stream has failed */
MORVANE_API morvane_error_code morvane_message_read_from_dispatch(morvane_serial_dispatch *dispatch,
                                                                  uint8_t *buffer, uint32_t n);
/** Numbers the request, sends it and blocks until its reply arrives.
 * @param dispatch the dispatch
 * @param request the request; stays the caller's
 * @param reply receives the reply, the caller's on 1
 * @param path the device path the request is for (its pending requests can
 * be cancelled together), or null
 * @param timeout 1: the request fails 4 to 6 seconds after it was sent when
 * no reply came; 0: no time-out
 * @return 1; 0 when the send failed, the time-out passed, or the request
 * was cancelled or the dispatch destroyed (no last-error text) */
MORVANE_API morvane_error_code morvane_serial_send_get_message(morvane_serial_dispatch *dispatch,
                                                               morvane_messages *request,
                                                               morvane_messages **reply,
                                                               const char *path, uint8_t timeout);
/** @param dispatch the dispatch
 * @return the next sequence number; any thread */
MORVANE_API uint32_t morvane_message_next_seq(morvane_serial_dispatch *dispatch);

/** Body of the read thread: decodes messages, hands replies to their
 * requests and the rest to unhandled_func.
 * @param dispatch the dispatch */
MORVANE_API void morvane_message_read_thread(morvane_serial_dispatch *dispatch);
/** Body of the input thread: moves what read_func delivers into the ring.
 * @param dispatch the dispatch */
MORVANE_API void morvane_message_input_thread(morvane_serial_dispatch *dispatch);
/** Body of the watchdog: fails requests whose time-out has passed.
 * @param dispatch the dispatch */
MORVANE_API void morvane_message_watchdog(morvane_serial_dispatch *dispatch);

MORVANE_EXTERN_C_END

#endif
