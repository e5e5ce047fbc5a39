/*
 * Records what the library's hot-plug and input callbacks deliver into two file-level recorders,
 * holds one device listing for an object's lifetime, and runs morvane_destroy on a helper thread
 * under a watchdog. Received's static methods are the only code that touches the recorders, so
 * counts that are waited on include everything received since the last clear.
 */
#include <windows.h>

#include "morvane/morvane-driver.h"
#include "support/call_recorder.h"
#include "windows/e2e/wine_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

namespace morvane::wine {
namespace {

morvane::testing::CallRecorder<Notice> notice_log;
morvane::testing::CallRecorder<Bytes> input_log;

}  // namespace

void Received::hotplug(morvane_hotplug_type type, const char *path) {
    notice_log.record({type, path != nullptr ? path : ""});
}

void Received::input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                     uint32_t length) {
    input_log.record(Bytes(raw, raw + length));
}

std::vector<Notice> Received::notices() {
    return notice_log.snapshot();
}

std::vector<Bytes> Received::inputs() {
    return input_log.snapshot();
}

bool Received::wait_for_notices(size_t count, std::chrono::milliseconds limit) {
    return notice_log.wait_for(count, limit);
}

bool Received::wait_for_inputs(size_t count, std::chrono::milliseconds limit) {
    return input_log.wait_for(count, limit);
}

void Received::clear() {
    notice_log.clear();
    input_log.clear();
}

Listing::Listing() {
    // The chain belongs to this object until the destructor frees it, so pointers returned by of
    // are valid only while the Listing lives.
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
    // The thread captures done by reference, so the join below must run before done goes out of
    // scope; when destroy hangs, the process is ended before the join is reached.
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
