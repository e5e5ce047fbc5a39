/** @file
 * Packet trace of remote-session traffic: every chunk a traced dispatch
 * reads from its channel and every message it writes is appended to a pcap
 * file ("morvane-trace-${label}-${pid}.pcap" by default), wrapped in made-up
 * Ethernet, IPv4 and UDP headers so that a packet analyser shows the
 * direction. Tracing follows the debug module's settings (MORVANE_TRACE,
 * MORVANE_TRACE_FILE, MORVANE_DEBUG_LOCATION) and its start and stop. */
#ifndef MORVANE_TRACE_H
#define MORVANE_TRACE_H

#include <stdint.h>

#include "morvane-export.h"
#include "morvane-types.h"

MORVANE_EXTERN_C_BEGIN

struct morvane_serial_dispatch;

/** morvane_debug_write_trace: bytes read from the channel. */
#define MORVANE_TRACE_DIRECTION_READ 1
/** morvane_debug_write_trace: bytes written to the channel. */
#define MORVANE_TRACE_DIRECTION_WRITE 2

/** The trace file's global header (24 bytes, little-endian on disk). */
typedef struct pcap_header {
    uint32_t magic_number;   ///< 0xA1B2C3D4
    uint16_t version_major;  ///< 2
    uint16_t version_minor;  ///< 4
    int32_t thiszone;        ///< 0
    uint32_t sigfigs;        ///< 0
    uint32_t snaplen;        ///< 65535
    uint32_t network;        ///< 1: Ethernet
} pcap_header;

/** The header of one record (16 bytes, little-endian on disk). */
typedef struct pcap_record_header {
    uint32_t ts_sec;    ///< seconds of the real-time clock
    uint32_t ts_usec;   ///< microseconds within that second
    uint32_t incl_len;  ///< bytes of the record in the file: the chunk and 42 header bytes
    uint32_t orig_len;  ///< the same
} pcap_record_header;

/** Opens the trace file when tracing is on and it is not open yet; the call
 * that opens it writes the global header. */
MORVANE_API void morvane_debug_write_trace_header(void);
/** Appends one record; nothing while the file is not open.
 * @param bytes the bytes of the record
 * @param length number of bytes
 * @param direction MORVANE_TRACE_DIRECTION_READ for a read from the
 * channel, any other value a write */
MORVANE_API void morvane_debug_write_trace(const uint8_t *bytes, uint32_t length, int direction);
/** While tracing is on, puts the two wrappers below in place of the
 * dispatch's non-null read_func and write_func. One dispatch per process can
 * be traced: a second wrap is refused.
 * @param dispatch the dispatch to trace */
MORVANE_API void morvane_debug_trace_wrap_dispatch(struct morvane_serial_dispatch *dispatch);
/** Traces the bytes as a write and hands them to the wrapped write_func.
 * @param bytes the bytes to write
 * @param length number of bytes
 * @return the wrapped function's code */
MORVANE_API morvane_error_code morvane_debug_trace_write_wrapper(const uint8_t *bytes,
                                                                 uint32_t length);
/** Calls the wrapped read_func and traces what it read.
 * @param buffer receives the bytes
 * @param capacity size of `buffer`
 * @param count receives the number of bytes read
 * @return the wrapped function's code */
MORVANE_API morvane_error_code morvane_debug_trace_reader_wrapper(uint8_t *buffer,
                                                                  uint32_t capacity,
                                                                  uint32_t *count);

MORVANE_EXTERN_C_END

#endif
