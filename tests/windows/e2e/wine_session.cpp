#include <windows.h>

#include "morvane/morvane-driver.h"
#include "windows/e2e/wine_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace morvane::wine {
namespace {

std::mutex mutex;
std::condition_variable changed;
std::vector<Notice> notice_log;
std::vector<Bytes> input_log;

}  // namespace

void Received::hotplug(morvane_hotplug_type type, const char *path) {
    std::lock_guard lock(mutex);
    notice_log.push_back({type, path != nullptr ? path : ""});
    changed.notify_all();
}

void Received::input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                     uint32_t length) {
    std::lock_guard lock(mutex);
    input_log.emplace_back(raw, raw + length);
    changed.notify_all();
}

std::vector<Notice> Received::notices() {
    std::lock_guard lock(mutex);
    return notice_log;
}

std::vector<Bytes> Received::inputs() {
    std::lock_guard lock(mutex);
    return input_log;
}

bool Received::wait_for_notices(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, morvane::testing::patience(limit),
                            [count] { return notice_log.size() >= count; });
}

bool Received::wait_for_inputs(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, morvane::testing::patience(limit),
                            [count] { return input_log.size() >= count; });
}

Listing::Listing() {
    morvane_list_devices(&chain_);
}

Listing::~Listing() {
    if (chain_ != nullptr)
        morvane_free_device_list(chain_);
}

std::vector<morvane_device *> Listing::of(const char *driver) const {
    std::vector<morvane_device *> found;
    for (morvane_device *d = chain_; d != nullptr; d = d->next)
        if (d->driver != nullptr && std::strcmp(d->driver->get_name(), driver) == 0)
            found.push_back(d);
    return found;
}

void destroy_within(std::chrono::milliseconds native_limit) {
    const std::chrono::milliseconds limit = morvane::testing::patience(native_limit);
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread destroyer([&done] {
        morvane_destroy();
        done.set_value();
    });
    if (returned.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "morvane_destroy did not return within " << limit.count() << " ms";
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    destroyer.join();
}

}  // namespace morvane::wine
