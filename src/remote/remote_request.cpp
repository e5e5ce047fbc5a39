// The common shape of a client request: build, send and wait, check the
// reply's type.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "remote/remote_client_internal.h"

namespace morvane::remote {

// Returns a NUL-terminated heap copy of exactly length bytes, which the caller frees with free. It
// returns nullptr on allocation failure. A null or empty input gives an empty string.
char *copy_text(const void *bytes, uint32_t length) {
    // Where size_t is 32 bits wide (i386), the largest wire length plus its
    // terminator does not fit.
    if constexpr (sizeof(size_t) <= sizeof(uint32_t)) {
        if (length == UINT32_MAX)
            return nullptr;
    }
    auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr)
        return nullptr;
    if (bytes != nullptr && length > 0)
        std::memcpy(text, bytes, length);
    else
        length = 0;
    text[length] = '\0';
    return text;
}

void report_failure(const char *what, const void *text) {
    MORVANE_REPORT_ERROR("Remote %s failed: %s\n", what, wire_text(text));
}

// Returns a zeroed request of the given type. A null path leaves the path fields zero. If the path
// copy fails, the whole request is freed and nullptr comes back, so callers treat nullptr as a
// build failure.
morvane_messages *path_request(morvane_serial_message_types type, const char *path) {
    auto *request = static_cast<morvane_messages *>(std::calloc(1, sizeof(morvane_messages)));
    if (request == nullptr)
        return nullptr;
    request->common.message_id = type;
    if (path == nullptr)
        return request;
    // Every request about a device starts with the path, like the open
    // request.
    const size_t length = std::strlen(path);
    request->open_request.path_len = static_cast<uint32_t>(length);
    request->open_request.path = copy_text(path, static_cast<uint32_t>(length));
    if (request->open_request.path == nullptr) {
        morvane_free_message(request);
        return nullptr;
    }
    return request;
}

// Always consumes the request, even when it is null or the send fails. It returns the reply only
// when one arrived and its type is expected or also_expected, and result is optional.
morvane_messages *exchange(morvane_serial_dispatch *dispatch, morvane_messages *request,
                           const char *path, uint8_t timeout, morvane_serial_message_types expected,
                           morvane_serial_message_types also_expected, WaitResult *result) {
    morvane_messages *reply = nullptr;
    // A null request, for example after path_request failed, is reported as not_sent without
    // touching the dispatch.
    const WaitResult outcome = request != nullptr
                                   ? send_and_wait(dispatch, request, &reply, path, timeout)
                                   : WaitResult::not_sent;
    morvane_free_message(request);
    if (result != nullptr)
        *result = outcome;
    if (outcome != WaitResult::replied)
        return nullptr;
    const morvane_serial_message_types type = reply->common.message_id;
    // An also_expected of 0 accepts only one type. The device read passes both READ_BULK_RESPONSE
    // and READ_RESPONSE, so either reply shape is accepted.
    if (type != expected && (also_expected == 0 || type != also_expected)) {
        MORVANE_REPORT_ERROR("Recieved invalid message type back: %u\n",
                             static_cast<unsigned>(type));
        morvane_free_message(reply);
        return nullptr;
    }
    return reply;
}

}  // namespace morvane::remote
