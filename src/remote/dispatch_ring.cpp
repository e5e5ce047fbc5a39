// The receive ring of a dispatch: appended to by the channel, taken from by
// the decoder.
#include <algorithm>
#include <condition_variable>
#include <cstring>

#include "base/log.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {
namespace {

// Producers that wait for free space, in any dispatch. Waking them all is
// rare and cheap; each goes back to sleep if its own ring is still full.
std::condition_variable_any &space_freed() {
    static auto *condition = new std::condition_variable_any;
    return *condition;
}
std::atomic<int> space_waiters{0};

uint32_t free_space(const morvane_serial_dispatch *d) {
    return d->input_buffer_len - d->input_buffer_data_len;
}

// Copies into the ring at the write position, wrapping at its end. Call with
// the ring's mutex held and count not above the free space.
void store(morvane_serial_dispatch *d, const uint8_t *bytes, uint32_t count) {
    const uint32_t first = std::min(count, d->input_buffer_len - d->input_buffer_write_pos);
    std::memcpy(d->input_buffer + d->input_buffer_write_pos, bytes, first);
    std::memcpy(d->input_buffer, bytes + first, count - first);
    d->input_buffer_write_pos = (d->input_buffer_write_pos + count) % d->input_buffer_len;
    d->input_buffer_data_len += count;
    morvane_event_trigger(&d->input_buffer_event);
}

void take(morvane_serial_dispatch *d, uint8_t *buffer, uint32_t n) {
    const uint32_t first = std::min(n, d->input_buffer_len - d->input_buffer_read_pos);
    std::memcpy(buffer, d->input_buffer + d->input_buffer_read_pos, first);
    std::memcpy(buffer + first, d->input_buffer, n - first);
    d->input_buffer_read_pos = (d->input_buffer_read_pos + n) % d->input_buffer_len;
    d->input_buffer_data_len -= n;
}

}  // namespace

void wake_producers() {
    space_freed().notify_all();
}

bool append_all(morvane_serial_dispatch *dispatch, const uint8_t *bytes, uint32_t count) {
    MutexRef ring(dispatch->input_buffer_mutex);
    std::unique_lock lock(ring);
    while (count > 0) {
        if (flag(dispatch->read_thread_closing).load() != 0)
            return false;
        const uint32_t room = free_space(dispatch);
        if (room == 0) {
            ++space_waiters;
            space_freed().wait(lock);
            --space_waiters;
            continue;
        }
        const uint32_t part = std::min(room, count);
        store(dispatch, bytes, part);
        bytes += part;
        count -= part;
    }
    return true;
}

}  // namespace morvane::remote

using morvane::remote::flag;

extern "C" {

morvane_error_code morvane_message_write_to_dispatch(morvane_serial_dispatch *dispatch,
                                                     const uint8_t *bytes, uint32_t count) {
    MORVANE_FUNCTION_SCOPE();
    if (dispatch == nullptr || (bytes == nullptr && count > 0))
        return MORVANE_CODE_ERROR;
    morvane_mutex_lock(&dispatch->input_buffer_mutex);
    const uint32_t room = morvane::remote::free_space(dispatch);
    if (count > room) {
        morvane_mutex_unlock(&dispatch->input_buffer_mutex);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Attempted to write to dispatch buffer more than it could store: %u "
                    "attempted, %u remaining.",
                    count, room);
        return MORVANE_CODE_ERROR;
    }
    if (count > 0)
        morvane::remote::store(dispatch, bytes, count);
    morvane_mutex_unlock(&dispatch->input_buffer_mutex);
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_message_read_from_dispatch(morvane_serial_dispatch *dispatch,
                                                      uint8_t *buffer, uint32_t n) {
    MORVANE_FUNCTION_SCOPE();
    if (dispatch == nullptr || (buffer == nullptr && n > 0) || n > dispatch->input_buffer_len)
        return MORVANE_CODE_ERROR;
    for (;;) {
        morvane_mutex_lock(&dispatch->input_buffer_mutex);
        morvane_event_reset(&dispatch->input_buffer_event);
        if (dispatch->input_buffer_data_len >= n) {
            morvane::remote::take(dispatch, buffer, n);
            const bool waiters = morvane::remote::space_waiters.load() > 0;
            morvane_mutex_unlock(&dispatch->input_buffer_mutex);
            if (waiters)
                morvane::remote::wake_producers();
            return MORVANE_CODE_SUCCESS;
        }
        // Stored bytes are still handed out while closing, but nobody waits
        // for more once it has begun.
        if (flag(dispatch->read_thread_closing).load() != 0) {
            morvane_mutex_unlock(&dispatch->input_buffer_mutex);
            return MORVANE_CODE_ERROR;
        }
        morvane_mutex_unlock(&dispatch->input_buffer_mutex);
        morvane_event_wait(&dispatch->input_buffer_event);
    }
}

}  // extern "C"
