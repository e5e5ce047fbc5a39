// What callbacks hand in from any thread, kept in the order it came, for a
// test to look at and to wait for. Callbacks are plain functions, so a
// suite keeps its recorders in statics and clears them before every test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "support/slowdown.h"

namespace morvane::testing {

template <typename Call>
class CallRecorder {
  public:
    // Appends one call; wakes every waiter.
    void record(Call call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        ++changes_;
        changed_.notify_all();
    }

    // The calls so far, copied under the lock.
    std::vector<Call> snapshot() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Forgets every call.
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        ++changes_;
    }

    // Waits until `count` calls have come in all, at most `limit`
    // stretched by the runner's slowdown factor; whether they came.
    bool wait_for(size_t count, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience(limit), [&] { return calls_.size() >= count; });
    }

    // Waits, without a limit of its own (the runner's timeout ends a hung
    // test), until `count` calls have come; those that came.
    std::vector<Call> wait_for(size_t count) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_.size() >= count; });
        return calls_;
    }

    // Waits until `ready()` holds, at most `limit` stretched as above;
    // whether it held. `ready` runs without the recorder's lock, so it may
    // read this recorder and others; it is asked again after every change.
    template <typename Ready>
    bool wait_until(Ready ready, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + patience(limit);
        std::unique_lock lock(mutex_);
        while (true) {
            const uint64_t seen = changes_;
            lock.unlock();
            if (ready())
                return true;
            lock.lock();
            if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
                lock.unlock();
                return ready();
            }
        }
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Call> calls_;
    uint64_t changes_ = 0;  // moves on with every record and clear
};

}  // namespace morvane::testing
