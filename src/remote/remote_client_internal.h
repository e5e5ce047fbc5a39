// Pieces shared by the client operations.
#pragma once

#include <atomic>
#include <cstdint>

#include "morvane/morvane-remote-client.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {

// The supports_bulk byte of the last VERSION_INFO from a server; reads are
// bulk reads while it is not 0. Shared by every remote driver.
extern std::atomic<uint8_t> morvane_remote_supports_bulk;
// Set once the client has sent its VERSION_INFO; at most once per process.
extern std::atomic<uint8_t> morvane_remote_version_sent;

// A heap copy of `length` bytes with a zero byte behind them; bytes that are
// absent give an empty text. Null when memory runs out or when the length
// and its zero byte do not fit a size_t (i386: the largest wire length).
char *copy_text(const void *bytes, uint32_t length);

// Text from the wire for a "%s": an absent text is "".
inline const char *wire_text(const void *text) {
    return text != nullptr ? static_cast<const char *>(text) : "";
}

// Reports "Remote <what> failed: <text>" for a failed reply; `text` is
// from the wire.
void report_failure(const char *what, const void *text);

// A zero-filled request of `type` about `path` (none when null), or null
// when memory runs out. Free it with morvane_free_message.
morvane_messages *path_request(morvane_serial_message_types type, const char *path);

// Sends the request and waits for its reply. The request is freed. Returns
// the reply when it has one of the expected types (the second may be 0 for
// none); a reply of any other type is reported as invalid and freed. A
// failed send-and-wait gives null and no text; `result` says why.
morvane_messages *exchange(morvane_serial_dispatch *dispatch, morvane_messages *request,
                           const char *path, uint8_t timeout, morvane_serial_message_types expected,
                           morvane_serial_message_types also_expected, WaitResult *result);

// Platform step of a successful close: releases what the platform keeps to
// interrupt a waiting read of the device (nothing on Linux).
void release_interrupt_event(morvane_device *device);

}  // namespace morvane::remote
