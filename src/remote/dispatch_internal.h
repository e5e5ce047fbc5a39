// Pieces of the dispatch shared by its files, and the hooks tests use.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "base/internal_api.h"
#include "morvane/morvane-event.h"
#include "morvane/morvane-serial.h"
#include "remote/dispatch_access.h"

namespace morvane::remote {

// A morvane_mutex as a BasicLockable, for std::condition_variable_any.
class MutexRef {
  public:
    explicit MutexRef(morvane_mutex &mutex) : mutex_(mutex) {}
    void lock() { morvane_mutex_lock(&mutex_); }
    void unlock() { morvane_mutex_unlock(&mutex_); }

  private:
    morvane_mutex &mutex_;
};

// The flags a dispatch's threads share, read and written atomically.
template <typename T>
std::atomic_ref<T> flag(T &member) {
    return std::atomic_ref<T>(member);
}

// A pending request as the dispatch allocates it: the public record first,
// then what only the dispatch needs.
struct PendingRequest {
    morvane_dispatch_event event;
    bool timed_out;  // failed by the watchdog rather than cancelled
};

inline PendingRequest *pending_of(morvane_dispatch_event *record) {
    return reinterpret_cast<PendingRequest *>(record);
}

// How a send-and-wait ended.
enum class WaitResult { replied, not_sent, failed, timed_out };

// morvane_serial_send_get_message with the reason of a failure.
WaitResult send_and_wait(morvane_serial_dispatch *dispatch, morvane_messages *request,
                         morvane_messages **reply, const char *path, uint8_t timeout);

// Whole seconds of a monotonic clock (or of the clock a test installed).
time_t monotonic_seconds();

// Test-only: a clock in whole seconds; nullptr restores the real one.
using SecondsClock = time_t (*)();
void set_clock_for_testing(SecondsClock clock);

// Test-only: a function every requester calls, with its sequence number,
// once it has taken its outcome and its record has left the pending list,
// just before it frees the record; nullptr removes it. A test holds the
// requester there to show that a reply coming in meanwhile is not lost.
using OutcomeTakenHook = void (*)(uint32_t seq);
void set_outcome_taken_hook_for_testing(OutcomeTakenHook hook);

// One pass of the watchdog over the pending requests.
void watchdog_scan(morvane_serial_dispatch *dispatch);

// Wakes the watchdogs so that a stopping one ends without finishing its
// pause.
void wake_watchdogs();

// The stream can no longer be followed (unknown type, over-long message) or
// the dispatch is closing: every pending request fails, the ring gives out
// no more bytes than it holds, and later requests fail at once.
void enter_channel_failure(morvane_serial_dispatch *dispatch);

// Fails every pending request. Call with dispatch_mutex held.
void fail_pending_locked(morvane_serial_dispatch *dispatch);

// Fails every pending request about `path` (cancellation of a device's
// requests). A null path matches nothing.
void cancel_path(morvane_serial_dispatch *dispatch, const char *path);

// Waits until every requester has removed its record. Call with
// dispatch_mutex held.
void wait_for_requesters_locked(morvane_serial_dispatch *dispatch);

// Wakes a producer that waits for free space in any ring.
void wake_producers();

}  // namespace morvane::remote
