// The watchdog of a dispatch: fails requests that waited too long.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/log.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {
namespace {

// Longest pause between two scans. Because ages are whole seconds and compared with a strict
// greater-than, a request is failed somewhat after its age first exceeds the limit.
constexpr auto kPeriod = std::chrono::milliseconds(1000);

// Null means the real steady clock. It is atomic because tests install a clock while watchdog
// threads may be reading it.
std::atomic<SecondsClock> installed_clock{nullptr};

// The pause between two passes, cut short when a dispatch stops.
std::mutex &pause_mutex() {
    // Allocated once and never deleted, so the mutex and condition outlive static destruction for
    // any watchdog still pausing.
    static auto *mutex = new std::mutex;
    return *mutex;
}
std::condition_variable &pause_wake() {
    static auto *condition = new std::condition_variable;
    return *condition;
}

}  // namespace

time_t monotonic_seconds() {
    if (SecondsClock clock = installed_clock.load())
        return clock();
    return static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void set_clock_for_testing(SecondsClock clock) {
    installed_clock.store(clock);
}

// The notify happens under pause_mutex, so a watchdog between its predicate check and its wait
// cannot miss it, provided its running flag was cleared before this call.
void wake_watchdogs() {
    std::lock_guard lock(pause_mutex());
    pause_wake().notify_all();
}

void watchdog_scan(morvane_serial_dispatch *dispatch) {
    // Scans under dispatch_mutex, the lock requesters take to unlist their records, so no record
    // leaves the list mid-scan.
    morvane_mutex_lock(&dispatch->dispatch_mutex);
    const time_t now = monotonic_seconds();
    for (morvane_list_item *item = dispatch->dispatch_events->first; item != nullptr;
         item = item->next) {
        auto *record = static_cast<morvane_dispatch_event *>(item->ptr);
        // A request that has its outcome already keeps it.
        if (record->timeout != 1 || record->failed != 0 || record->reply != nullptr)
            continue;
        // Example: created at 100 and now 107 gives an age of 7, which fails the request only if 7
        // is above the limit.
        const double age = static_cast<double>(now - record->created);
        if (age > MORVANE_DISPATCH_TIMEOUT_SECONDS) {
            record->failed = 1;
            // Lets send_and_wait report timed_out rather than failed.
            pending_of(record)->timed_out = true;
            morvane_event_trigger(&record->response_event);
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "A timeout event occurred on a message event handle (seq: %u, diff: %f).",
                        record->seq_num, age);
        }
    }
    morvane_mutex_unlock(&dispatch->dispatch_mutex);
}

}  // namespace morvane::remote

extern "C" {

void morvane_message_watchdog(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    using morvane::remote::flag;
    auto running = [dispatch] { return flag(dispatch->watchdog_thread_running).load() != 0; };
    while (running()) {
        morvane::remote::watchdog_scan(dispatch);
        std::unique_lock lock(morvane::remote::pause_mutex());
        // The predicate ends the pause early once the running flag clears, and guards against
        // spurious wake-ups.
        morvane::remote::pause_wake().wait_for(lock, morvane::remote::kPeriod,
                                               [&] { return !running(); });
    }
}

}  // extern "C"
