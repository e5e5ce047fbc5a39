// Requests that wait for their replies: listing, sending, waiting, and the
// hand-off with destroy.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {
namespace {

// Signalled whenever a requester removes its record, in any dispatch.
std::condition_variable_any &record_released() {
    static auto *condition = new std::condition_variable_any;
    return *condition;
}

std::atomic<OutcomeTakenHook> outcome_taken_hook{nullptr};

morvane_dispatch_event *new_record(const char *path, uint32_t seq, uint8_t timeout) {
    auto *pending = static_cast<PendingRequest *>(std::calloc(1, sizeof(PendingRequest)));
    if (pending == nullptr)
        return nullptr;
    morvane_dispatch_event *record = &pending->event;
    if (path != nullptr) {
        const size_t length = std::strlen(path);
        record->path = static_cast<char *>(std::malloc(length + 1));
        if (record->path == nullptr) {
            std::free(pending);
            return nullptr;
        }
        std::memcpy(record->path, path, length + 1);
    }
    record->seq_num = seq;
    morvane_event_init(&record->response_event);
    morvane_event_init(&record->done_event);
    record->created = monotonic_seconds();
    record->timeout = timeout;
    return record;
}

void release_record(morvane_dispatch_event *record) {
    morvane_event_destroy(&record->response_event);
    morvane_event_destroy(&record->done_event);
    std::free(record->path);
    std::free(pending_of(record));
}

// What a request came to, as its requester took it.
struct Outcome {
    morvane_messages *reply;  // the requester's to free
    bool failed;
    bool timed_out;
};

// Takes the record's outcome and the record out of the pending list in one
// critical section, so that no reply can attach to it once its outcome is
// taken: a later reply of the same number finds no record and goes to the
// unhandled handler. Wakes a destroy that waits for the record; the record
// is the requester's again afterwards.
Outcome take_outcome_and_unlist(morvane_serial_dispatch *d, morvane_dispatch_event *record) {
    morvane_mutex_lock(&d->dispatch_mutex);
    morvane_event_reset(&record->response_event);
    morvane_event_trigger(&record->done_event);
    const Outcome outcome{record->reply, record->failed != 0, pending_of(record)->timed_out};
    record->reply = nullptr;
    morvane_list_remove_ptr(d->dispatch_events, record);
    record_released().notify_all();
    morvane_mutex_unlock(&d->dispatch_mutex);
    if (OutcomeTakenHook hook = outcome_taken_hook.load())
        hook(record->seq_num);
    return outcome;
}

}  // namespace

void set_outcome_taken_hook_for_testing(OutcomeTakenHook hook) {
    outcome_taken_hook.store(hook);
}

void fail_pending_locked(morvane_serial_dispatch *dispatch) {
    for (morvane_list_item *item = dispatch->dispatch_events->first; item != nullptr;
         item = item->next) {
        auto *record = static_cast<morvane_dispatch_event *>(item->ptr);
        record->failed = 1;
        morvane_event_trigger(&record->response_event);
    }
}

void cancel_path(morvane_serial_dispatch *dispatch, const char *path) {
    if (dispatch == nullptr || path == nullptr)
        return;
    morvane_mutex_lock(&dispatch->dispatch_mutex);
    for (morvane_list_item *item = dispatch->dispatch_events->first; item != nullptr;
         item = item->next) {
        auto *record = static_cast<morvane_dispatch_event *>(item->ptr);
        if (record->path != nullptr && std::strcmp(record->path, path) == 0) {
            record->failed = 1;
            morvane_event_trigger(&record->response_event);
        }
    }
    morvane_mutex_unlock(&dispatch->dispatch_mutex);
}

void wait_for_requesters_locked(morvane_serial_dispatch *dispatch) {
    MutexRef pending(dispatch->dispatch_mutex);
    record_released().wait(pending,
                           [dispatch] { return dispatch->dispatch_events->first == nullptr; });
}

WaitResult send_and_wait(morvane_serial_dispatch *dispatch, morvane_messages *request,
                         morvane_messages **reply, const char *path, uint8_t timeout) {
    if (dispatch == nullptr || request == nullptr || reply == nullptr)
        return WaitResult::not_sent;
    *reply = nullptr;
    const uint32_t seq = morvane_message_next_seq(dispatch);
    request->common.seq_num = seq;
    morvane_dispatch_event *record = new_record(path, seq, timeout);
    if (record == nullptr)
        return WaitResult::not_sent;

    morvane_mutex_lock(&dispatch->dispatch_mutex);
    // A failed stream answers nothing any more.
    const bool closed = flag(dispatch->read_thread_closing).load() != 0;
    if (!closed)
        morvane_list_add(dispatch->dispatch_events, record);
    morvane_mutex_unlock(&dispatch->dispatch_mutex);
    if (closed) {
        release_record(record);
        return WaitResult::not_sent;
    }

    if (morvane_serial_send_message(dispatch, request) != MORVANE_CODE_SUCCESS) {
        // A message of this number may have come in meanwhile; it answers
        // nothing that was sent.
        morvane_free_message(take_outcome_and_unlist(dispatch, record).reply);
        release_record(record);
        return WaitResult::not_sent;
    }

    morvane_event_wait(&record->response_event);
    const Outcome outcome = take_outcome_and_unlist(dispatch, record);
    release_record(record);

    if (outcome.failed) {
        morvane_free_message(outcome.reply);
        return outcome.timed_out ? WaitResult::timed_out : WaitResult::failed;
    }
    if (outcome.reply == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Acquired message was null and it shouldn't be.");
        return WaitResult::failed;
    }
    *reply = outcome.reply;
    return WaitResult::replied;
}

}  // namespace morvane::remote

extern "C" {

morvane_error_code morvane_serial_send_get_message(morvane_serial_dispatch *dispatch,
                                                   morvane_messages *request,
                                                   morvane_messages **reply, const char *path,
                                                   uint8_t timeout) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::remote::send_and_wait(dispatch, request, reply, path, timeout) ==
                   morvane::remote::WaitResult::replied
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

}  // extern "C"
