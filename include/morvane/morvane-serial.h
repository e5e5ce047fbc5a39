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

/* Texts and byte fields own heap blocks. A decoded field carries one zero
 * byte behind its bytes (bulk reports excepted), so a text can be used as a
 * C string. A length of 0 decodes to a null pointer for the path of OPEN and
 * CLOSE requests, the error of OPEN and CLOSE responses and the report of a
 * READ_RESPONSE, and to an empty block everywhere else. */
typedef struct morvane_message_common {
    morvane_serial_message_types message_id;
    uint32_t seq_num;
} morvane_message_common;

typedef struct morvane_message_deviceenum_request {
    morvane_message_common common;
} morvane_message_deviceenum_request;

typedef struct morvane_message_device {
    uint32_t path_len;
    char *path;
    uint16_t product_id;
    uint16_t vendor_id;
    uint32_t model_len;
    uint8_t *model;
    uint32_t manufacturer_len;
    uint8_t *manufacturer;
} morvane_message_device;

typedef struct morvane_message_deviceenum_response {
    morvane_message_common common;
    uint8_t device_count;
    morvane_message_device *device_list;
} morvane_message_deviceenum_response;

typedef struct morvane_message_open_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
} morvane_message_open_request;

typedef struct morvane_message_open_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t error_len;
    char *error;
} morvane_message_open_response;

typedef struct morvane_message_close_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
} morvane_message_close_request;

typedef struct morvane_message_close_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t error_len;
    char *error;
} morvane_message_close_response;

typedef struct morvane_message_read_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
} morvane_message_read_request;

/* On failure the error text travels in report / report_len, report_id 0. */
typedef struct morvane_message_read_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint8_t report_id;
    uint32_t report_len;
    uint8_t *report;
} morvane_message_read_response;

typedef struct morvane_message_set_output_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint32_t report_len;
    uint8_t *report;
} morvane_message_set_output_request;

typedef struct morvane_message_set_output_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t error_len;
    char *error;
} morvane_message_set_output_response;

typedef struct morvane_message_set_feature_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint32_t report_len;
    uint8_t *report;
} morvane_message_set_feature_request;

typedef struct morvane_message_set_feature_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t error_len;
    char *error;
} morvane_message_set_feature_response;

/* report_len is the buffer length wanted; no report bytes travel. */
typedef struct morvane_message_get_feature_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t report_id;
    uint32_t report_len;
} morvane_message_get_feature_request;

/* On failure the error text travels in report / report_len. */
typedef struct morvane_message_get_feature_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t report_len;
    uint8_t *report;
} morvane_message_get_feature_response;

typedef struct morvane_message_device_attach {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
} morvane_message_device_attach;

typedef struct morvane_message_device_detach {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
} morvane_message_device_detach;

typedef struct morvane_message_ping {
    morvane_message_common common;
} morvane_message_ping;

typedef struct morvane_message_pong {
    morvane_message_common common;
} morvane_message_pong;

typedef struct morvane_message_read_bulk_request {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint32_t maximum_reports;
} morvane_message_read_bulk_request;

/* One report of a bulk reply, stored in exactly report_len bytes. */
typedef struct morvane_message_read_bulk_report {
    uint8_t report_id;
    uint32_t report_len;
    uint8_t *report;
} morvane_message_read_bulk_report;

/* With success the reports travel, without it error_len / error_msg. */
typedef struct morvane_message_read_bulk_response {
    morvane_message_common common;
    uint32_t path_len;
    char *path;
    uint8_t success;
    uint32_t error_len;
    char *error_msg;
    uint32_t report_count;
    morvane_message_read_bulk_report *reports;
} morvane_message_read_bulk_response;

/* The encoder always writes total_len 4; a decoded body shorter than 4
 * bytes leaves the missing fields 0. */
typedef struct morvane_message_version_info {
    morvane_message_common common;
    uint32_t total_len;
    uint8_t version_major;
    uint8_t version_minor;
    uint8_t version_release;
    uint8_t supports_bulk;
} morvane_message_version_info;

typedef union morvane_messages {
    morvane_message_common common;
    morvane_message_deviceenum_request enum_request;
    morvane_message_deviceenum_response enum_response;
    morvane_message_open_request open_request;
    morvane_message_open_response open_response;
    morvane_message_close_request close_request;
    morvane_message_close_response close_response;
    morvane_message_read_request read_request;
    morvane_message_read_response read_response;
    morvane_message_set_output_request output_request;
    morvane_message_set_output_response output_response;
    morvane_message_set_feature_request set_feature_request;
    morvane_message_set_feature_response set_feature_response;
    morvane_message_get_feature_request get_feature_request;
    morvane_message_get_feature_response get_feature_response;
    morvane_message_device_attach device_attach;
    morvane_message_device_detach device_detach;
    morvane_message_ping ping;
    morvane_message_pong pong;
    morvane_message_read_bulk_request read_bulk_req;
    morvane_message_read_bulk_response read_bulk_resp;
    morvane_message_version_info version;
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

/* One pending request. */
typedef struct morvane_dispatch_event {
    char *path;
    uint32_t seq_num;
    morvane_event response_event;
    morvane_event done_event;
    morvane_messages *reply;
    uint8_t failed;
    time_t created; /* whole seconds of a monotonic clock */
    uint8_t timeout;
} morvane_dispatch_event;

typedef struct morvane_serial_dispatch {
    uint32_t seq_num;
    morvane_mutex seq_mutex;
    morvane_list *dispatch_events;
    morvane_mutex dispatch_mutex;
    uint8_t *input_buffer;
    uint32_t input_buffer_len;
    uint32_t input_buffer_write_pos;
    uint32_t input_buffer_read_pos;
    uint32_t input_buffer_data_len;
    morvane_mutex input_buffer_mutex;
    morvane_event input_buffer_event;
    morvane_thread read_thread;
    uint8_t read_thread_closing;
    uint8_t read_thread_running;
    morvane_thread input_thread;
    uint8_t input_thread_running;
    morvane_serial_write_func write_func;
    morvane_serial_read_func read_func;
    morvane_serial_unhandled_func unhandled_func;
    morvane_thread watchdog_thread;
    uint32_t watchdog_thread_running;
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
