/*
 * Sends every timed pause through one replaceable function pointer: sleep_us calls the installed
 * hook when there is one, and otherwise really sleeps the calling thread.
 */
#include "base/sleep_hook.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace morvane {

namespace {
std::atomic<SleepHook> installed_hook{nullptr};
}

void sleep_us(unsigned microseconds) {
    if (SleepHook hook = installed_hook.load(std::memory_order_acquire)) {
        hook(microseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void set_sleep_hook(SleepHook hook) {
    installed_hook.store(hook, std::memory_order_release);
}

}  // namespace morvane
