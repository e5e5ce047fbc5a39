// Reading on a library thread: morvane_device_read_until_done starts a
// thread that polls the device until it is closed or a read fails, and
// morvane_device_read_done ends it.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "core/device_open_flag.h"
#include "core/log.h"
#include "linux/real_driver.h"

namespace {

// One loop per started thread. Its own stop flag means a loop that was told
// to stop never resumes, even when its record is opened again at once.
struct ReadLoop {
    morvane_device *device = nullptr;
    pthread_t thread{};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable ended;  // `finished`: the thread no longer touches the record

    void wait_until_finished() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return finished.load(); });
    }
};

std::mutex loops_mutex;
// Loops of records, and loops that read_done detached (it was called on the
// loop's own thread) until their thread is known to have ended.
using LoopTable = std::map<morvane_device *, std::shared_ptr<ReadLoop>>;
// Never destroyed: a read thread may still use them while the program exits.
LoopTable &loops() {
    static auto *all = new LoopTable;
    return *all;
}
LoopTable &detached_loops() {
    static auto *all = new LoopTable;
    return *all;
}

void *read_until_done_thread(void *argument) {
    MORVANE_FUNCTION_SCOPE();
    std::unique_ptr<std::shared_ptr<ReadLoop>> owned(
        static_cast<std::shared_ptr<ReadLoop> *>(argument));
    ReadLoop &loop = **owned;
    morvane_error_code last = MORVANE_CODE_SUCCESS;
    while (!loop.stop.load() && morvane::device_is_open(loop.device) &&
           last == MORVANE_CODE_SUCCESS)
        last = morvane_device_read(loop.device);
    std::lock_guard lock(loop.mutex);
    loop.finished.store(true);
    loop.ended.notify_all();
    return nullptr;
}

// Takes the loop of a record out of a table.
std::shared_ptr<ReadLoop> take_loop(LoopTable &table, morvane_device *device) {
    std::lock_guard lock(loops_mutex);
    auto it = table.find(device);
    if (it == table.end())
        return nullptr;
    auto loop = std::move(it->second);
    table.erase(it);
    return loop;
}

// Joins the loop's thread, or detaches it when called on that thread.
void end_thread(const ReadLoop &loop) {
    if (pthread_equal(loop.thread, pthread_self()))
        pthread_detach(loop.thread);
    else
        pthread_join(loop.thread, nullptr);
}

}  // namespace

namespace morvane::real {

void stop_read_loop(morvane_device *device) {
    std::lock_guard lock(loops_mutex);
    if (auto it = loops().find(device); it != loops().end())
        it->second->stop.store(true);
}

void forget_read_loop(morvane_device *device) {
    // A record being freed: its loop must be gone first, for it reads the
    // record. A close has woken it, so the wait is short.
    if (auto loop = take_loop(loops(), device)) {
        loop->stop.store(true);
        if (pthread_equal(loop->thread, pthread_self())) {
            pthread_detach(loop->thread);
        } else {
            loop->wait_until_finished();
            pthread_join(loop->thread, nullptr);
        }
    }
    if (auto loop = take_loop(detached_loops(), device);
        loop && !pthread_equal(loop->thread, pthread_self()))
        loop->wait_until_finished();
}

}  // namespace morvane::real

extern "C" {

void morvane_device_read_until_done(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    std::lock_guard lock(loops_mutex);
    if (auto it = detached_loops().find(device); it != detached_loops().end()) {
        if (!it->second->finished.load()) {
            MORVANE_REPORT_ERROR("A read thread is already running for this device.");
            return;
        }
        detached_loops().erase(it);
    }
    if (auto it = loops().find(device); it != loops().end()) {
        if (!it->second->finished.load()) {
            MORVANE_REPORT_ERROR("A read thread is already running for this device.");
            return;
        }
        // The previous loop ended on its own (a failed read); reap it.
        end_thread(*it->second);
        loops().erase(it);
    }
    auto loop = std::make_shared<ReadLoop>();
    loop->device = device;
    auto *argument = new std::shared_ptr<ReadLoop>(loop);
    if (pthread_create(&loop->thread, nullptr, read_until_done_thread, argument) != 0) {
        delete argument;
        return;
    }
    device->parameters.readUntilDoneThread = loop->thread;
    loops()[device] = loop;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Successfully created read thread: device: %p, thread: %p",
                static_cast<void *>(device), reinterpret_cast<void *>(loop->thread));
}

void morvane_device_read_done(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    auto loop = take_loop(loops(), device);
    if (!loop)
        return;
    loop->stop.store(true);
    if (morvane::device_is_open(device))
        morvane_close_device(device);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Waiting for reading thread to close: device: %p, thread: %p",
                static_cast<void *>(device), reinterpret_cast<void *>(loop->thread));
    if (pthread_equal(loop->thread, pthread_self())) {
        // Called from an input callback: the loop ends when the callback
        // returns; it is remembered until then so that freeing the record
        // can wait for it.
        pthread_detach(loop->thread);
        std::lock_guard lock(loops_mutex);
        detached_loops()[device] = loop;
    } else {
        pthread_join(loop->thread, nullptr);
    }
    device->parameters.readUntilDoneThread = 0;
}

}  // extern "C"
