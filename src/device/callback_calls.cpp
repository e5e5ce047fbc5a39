// Calls of application callbacks under way, and the wait of an
// unregistration for them.
#include "device/callback_calls.h"

#include <algorithm>
#include <atomic>

namespace morvane::callbacks {

namespace {

// Atomic because a test thread sets it while an unregistering thread loads it.
std::atomic<void (*)()> wait_hook{nullptr};

}  // namespace

void CallsUnderWay::begin(const void *callback) {
    // A callback re-entered on the same thread adds a second entry, and each end removes just one.
    calls_.emplace_back(callback, std::this_thread::get_id());
}

void CallsUnderWay::end(const void *callback) {
    // The match includes the thread, so one thread's end never erases another thread's call of the
    // same callback; an end without a begin changes nothing.
    const auto call = std::find(calls_.begin(), calls_.end(),
                                std::make_pair(callback, std::this_thread::get_id()));
    if (call != calls_.end())
        calls_.erase(call);
}

bool CallsUnderWay::elsewhere(const void *callback) const {
    const auto self = std::this_thread::get_id();
    // Calls on this thread are skipped, so a callback that unregisters itself does not wait on its
    // own call forever.
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto &call) {
        return call.first == callback && call.second != self;
    });
}

void wait_for_calls_elsewhere(std::unique_lock<std::mutex> &guard, std::condition_variable &changed,
                              const CallsUnderWay &calls, const void *callback) {
    if (!calls.elsewhere(callback))
        return;
    if (void (*hook)() = wait_hook.load())
        hook();
    // The wait lets go of `guard` while blocked, so delivering threads can take the lock to end
    // their calls; the predicate is checked again on every wake.
    changed.wait(guard, [&] { return !calls.elsewhere(callback); });
}

void set_wait_hook_for_tests(void (*hook)()) {
    wait_hook.store(hook);
}

}  // namespace morvane::callbacks
