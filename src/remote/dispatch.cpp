// Life cycle of a dispatch and its read and input threads.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {
namespace {

// The thread API's entry shape around the dispatch's thread bodies.
template <void (*Body)(morvane_serial_dispatch *)>
#if defined(_WIN32)
uint32_t __stdcall thread_entry(void *dispatch) {
    // One instantiation per body gives each thread kind a plain function pointer of the thread
    // API's shape; the dispatch travels as the void argument.
    Body(static_cast<morvane_serial_dispatch *>(dispatch));
    return 0;
}
#else
void *thread_entry(void *dispatch) {
    Body(static_cast<morvane_serial_dispatch *>(dispatch));
    return nullptr;
}
#endif

// Marks the dispatch closing under the ring's lock, so that neither the
// decoder nor a producer can miss it, and wakes both.
void begin_closing(morvane_serial_dispatch *d) {
    morvane_mutex_lock(&d->input_buffer_mutex);
    flag(d->read_thread_closing).store(1);
    morvane_event_trigger(&d->input_buffer_event);
    morvane_mutex_unlock(&d->input_buffer_mutex);
    wake_producers();
}

// Hands a decoded message to the request waiting for it. A reply attaches
// only to a record that has neither a reply nor a failure yet.
bool attach_reply(morvane_serial_dispatch *d, morvane_messages *message) {
    // The search stops at the first record with the message's sequence number. If that record
    // already has a reply or has been failed, false is returned, and the caller passes the message
    // to unhandled_func or frees it; a reply arriving after its request was failed takes this
    // path.
    bool attached = false;
    morvane_mutex_lock(&d->dispatch_mutex);
    for (morvane_list_item *item = d->dispatch_events->first; item != nullptr; item = item->next) {
        auto *record = static_cast<morvane_dispatch_event *>(item->ptr);
        if (record->seq_num != message->common.seq_num)
            continue;
        if (record->reply == nullptr && record->failed == 0) {
            record->reply = message;
            morvane_event_trigger(&record->response_event);
            attached = true;
        }
        break;
    }
    morvane_mutex_unlock(&d->dispatch_mutex);
    return attached;
}

}  // namespace

// Closing comes first so that the decoder and the producers stop; then every pending record is
// failed under dispatch_mutex.
void enter_channel_failure(morvane_serial_dispatch *dispatch) {
    begin_closing(dispatch);
    morvane_mutex_lock(&dispatch->dispatch_mutex);
    fail_pending_locked(dispatch);
    morvane_mutex_unlock(&dispatch->dispatch_mutex);
}

}  // namespace morvane::remote

using morvane::remote::flag;

extern "C" {

morvane_error_code morvane_message_create_dispatch(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    if (dispatch == nullptr)
        return MORVANE_CODE_ERROR;
    // calloc zero-fills the ring.
    dispatch->input_buffer = static_cast<uint8_t *>(std::calloc(1, MORVANE_DISPATCH_BUFFER_SIZE));
    dispatch->dispatch_events = morvane_create_list();
    // Either allocation failing frees both and leaves both fields null; the mutexes and event are
    // then not initialised.
    if (dispatch->input_buffer == nullptr || dispatch->dispatch_events == nullptr) {
        std::free(dispatch->input_buffer);
        morvane_list_free(dispatch->dispatch_events);
        dispatch->input_buffer = nullptr;
        dispatch->dispatch_events = nullptr;
        return MORVANE_CODE_ERROR;
    }
    morvane_mutex_init(&dispatch->seq_mutex);
    morvane_mutex_init(&dispatch->dispatch_mutex);
    morvane_mutex_init(&dispatch->input_buffer_mutex);
    morvane_event_init(&dispatch->input_buffer_event);
    // An empty ring: both positions and the data length are 0, and the capacity is the whole
    // buffer.
    dispatch->input_buffer_len = MORVANE_DISPATCH_BUFFER_SIZE;
    dispatch->input_buffer_write_pos = 0;
    dispatch->input_buffer_read_pos = 0;
    dispatch->input_buffer_data_len = 0;
    dispatch->seq_num = MORVANE_SERIAL_FIRST_SEQ;
    dispatch->write_func = nullptr;
    dispatch->read_func = nullptr;
    return MORVANE_CODE_SUCCESS;
}

void morvane_message_create_dispatch_read_thread(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    using morvane::remote::thread_entry;
    if (dispatch == nullptr)
        return;
    // The flags are set before each thread starts, so its loop does not see them clear and exit at
    // once.
    flag(dispatch->read_thread_running).store(1);
    flag(dispatch->read_thread_closing).store(0);
    morvane_thread_init(&dispatch->read_thread, thread_entry<morvane_message_read_thread>,
                        dispatch);
    flag(dispatch->watchdog_thread_running).store(1);
    morvane_thread_init(&dispatch->watchdog_thread, thread_entry<morvane_message_watchdog>,
                        dispatch);
    // Without read_func no input thread is started, and input_thread_running is left as it was.
    if (dispatch->read_func != nullptr) {
        flag(dispatch->input_thread_running).store(1);
        morvane_thread_init(&dispatch->input_thread, thread_entry<morvane_message_input_thread>,
                            dispatch);
    }
}

// The order matters: the running flags are cleared and the closing is signalled so blocked threads
// return; the producer (input thread) is joined before the reader and the watchdog; pending
// requesters are failed and awaited; only then are locks, list and ring freed. The dispatch itself
// is released with free, so it must come from the malloc family, and the caller's pointer is
// invalid afterwards.
void morvane_message_destroy_dispatch(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    if (dispatch == nullptr)
        return;
    flag(dispatch->read_thread_running).store(0);
    flag(dispatch->input_thread_running).store(0);
    flag(dispatch->watchdog_thread_running).store(0);
    morvane::remote::begin_closing(dispatch);
    morvane::remote::wake_watchdogs();

    morvane_thread_join(&dispatch->input_thread);
    morvane_thread_join(&dispatch->read_thread);
    morvane_thread_join(&dispatch->watchdog_thread);

    // Every requester still waiting returns 0 and removes its own record;
    // nothing is freed before the last one has gone.
    morvane_mutex_lock(&dispatch->dispatch_mutex);
    morvane::remote::fail_pending_locked(dispatch);
    morvane::remote::wait_for_requesters_locked(dispatch);
    morvane_mutex_unlock(&dispatch->dispatch_mutex);

    morvane_mutex_destroy(&dispatch->seq_mutex);
    morvane_list_free(dispatch->dispatch_events);
    morvane_mutex_destroy(&dispatch->dispatch_mutex);
    morvane_mutex_destroy(&dispatch->input_buffer_mutex);
    morvane_event_destroy(&dispatch->input_buffer_event);
    std::free(dispatch->input_buffer);
    std::memset(dispatch, 0, sizeof(*dispatch));
    std::free(dispatch);
}

// Post-increment hands out the current number. Example: seq_num at UINT32_MAX returns UINT32_MAX,
// and the increment wraps it to 0, which is below MORVANE_SERIAL_FIRST_SEQ, so it is reset.
uint32_t morvane_message_next_seq(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    morvane_mutex_lock(&dispatch->seq_mutex);
    const uint32_t seq = dispatch->seq_num++;
    // 0 to 9 are never handed out: 0 and 1 mean "no request" on the wire.
    if (dispatch->seq_num < MORVANE_SERIAL_FIRST_SEQ)
        dispatch->seq_num = MORVANE_SERIAL_FIRST_SEQ;
    morvane_mutex_unlock(&dispatch->seq_mutex);
    return seq;
}

void morvane_message_read_thread(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    while (flag(dispatch->read_thread_running).load() != 0) {
        morvane_messages *message = nullptr;
        // A decode failure while closing is the normal end of the loop; otherwise the stream is
        // lost and the channel fails.
        if (morvane_serial_get_message(dispatch, &message) != MORVANE_CODE_SUCCESS) {
            if (flag(dispatch->read_thread_closing).load() != 0)
                break;
            // Without framing there is no next message boundary to find.
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "The message stream cannot be decoded any further; every pending "
                        "request fails.");
            morvane::remote::enter_channel_failure(dispatch);
            break;
        }
        // An attached message now belongs to the waiting request; otherwise unhandled_func takes
        // it, or it is freed.
        if (morvane::remote::attach_reply(dispatch, message))
            continue;
        if (dispatch->unhandled_func != nullptr)
            dispatch->unhandled_func(message);
        else
            morvane_free_message(message);
    }
}

void morvane_message_input_thread(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    // One buffer is allocated per thread and reused for every read.
    std::vector<uint8_t> chunk(MORVANE_DISPATCH_BUFFER_SIZE);
    while (flag(dispatch->input_thread_running).load() != 0) {
        uint32_t count = 0;
        if (dispatch->read_func == nullptr ||
            dispatch->read_func(chunk.data(), MORVANE_DISPATCH_BUFFER_SIZE, &count) !=
                MORVANE_CODE_SUCCESS) {
            // A failed read clears only this thread's own flag, so the other threads keep running.
            flag(dispatch->input_thread_running).store(0);
            break;
        }
        // Clamping keeps a read_func that reports more than it was given from making append_all
        // read past chunk.
        count = std::min<uint32_t>(count, MORVANE_DISPATCH_BUFFER_SIZE);
        // No byte is dropped: a full ring makes the channel wait.
        if (!morvane::remote::append_all(dispatch, chunk.data(), count))
            break;
    }
}

}  // extern "C"
