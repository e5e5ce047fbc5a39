// The arrivals of a watched run; see arrivals.h.
#include "arrivals.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "e2e/remote_session.h"

namespace morvane::bench {
namespace {

// The run that record_arrival notes into; atomic because the callback runs on a reading thread
// while the pusher sets and clears it.
std::atomic<PacedRun *> watched{nullptr};
std::mutex ended_mutex;
std::condition_variable ended_changed;

}  // namespace

void watch_arrivals(PacedRun *run) {
    watched = run;
}

void record_arrival(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                    uint32_t length) {
    const int64_t now = now_ns();
    PacedRun *run = watched.load();
    if (run != nullptr &&
        run->arrived(morvane::e2e::tag_of(morvane::e2e::Bytes(raw, raw + length)), now)) {
        // Notifying while holding the mutex keeps a waiter that has just checked ended() from
        // missing the wake-up.
        std::lock_guard lock(ended_mutex);
        ended_changed.notify_all();
    }
}

bool wait_for_end_marker(const PacedRun &run, int64_t wait_ns) {
    std::unique_lock lock(ended_mutex);
    // The predicate rechecks run.ended() after each wake-up; false means the time ran out first.
    return ended_changed.wait_for(lock, std::chrono::nanoseconds(wait_ns),
                                  [&] { return run.ended(); });
}

}  // namespace morvane::bench
