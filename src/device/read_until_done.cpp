// Reading on a library thread: morvane_device_read_until_done starts a
// thread that reads the device until it is closed or a read fails, and
// morvane_device_read_done ends it.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/loop_thread.h"
#include "device/read_loop.h"

namespace morvane::record {

// One loop per started thread. Its own stop flag means a loop that was told
// to stop never resumes, even when its record is opened again at once.
struct ReadLoop {
    morvane_device *device = nullptr;
    read_loop::LoopThread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable ended;  // `finished`: the thread no longer touches the record

    void wait_until_finished() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return finished.load(); });
    }

    // Waits for the thread and releases it; on the thread itself, only
    // lets it go.
    void end_thread() {
        if (thread.is_current()) {
            thread.release();
            return;
        }
        wait_until_finished();
        thread.join();
    }
};

}  // namespace morvane::record

namespace {

using morvane::record::ReadLoop;

// Guards the loop members of every private record: the loop of a record,
// and the loop that read_done left to end on its own thread (it was called
// from an input callback) until its thread is known to have ended.
std::mutex &loops_mutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

using LoopMember = std::shared_ptr<ReadLoop> morvane::record::DeviceRecord::*;
constexpr LoopMember kLoop = &morvane::record::DeviceRecord::read_loop;
constexpr LoopMember kDetached = &morvane::record::DeviceRecord::detached_read_loop;

void read_until_done_thread(void *argument) {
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
}

// Takes a loop of a record out of its private record.
std::shared_ptr<ReadLoop> take_loop(LoopMember member, morvane_device *device) {
    std::lock_guard lock(loops_mutex());
    morvane::record::DeviceRecord *record = morvane::record::find(device);
    return record == nullptr ? nullptr : std::move(record->*member);
}

// A loop left in the record must have ended before another starts.
bool reap_finished(std::shared_ptr<ReadLoop> &loop) {
    if (!loop)
        return true;
    if (!loop->finished.load()) {
        MORVANE_REPORT_ERROR("A read thread is already running for this device.");
        return false;
    }
    loop->end_thread();
    loop.reset();
    return true;
}

}  // namespace

namespace morvane::read_loop {

void stop(morvane_device *device) {
    std::lock_guard lock(loops_mutex());
    if (record::DeviceRecord *found = record::find(device); found && found->read_loop)
        found->read_loop->stop.store(true);
}

void forget(morvane_device *device) {
    // A close has woken the loop, so the wait is short.
    if (auto loop = take_loop(kLoop, device)) {
        loop->stop.store(true);
        loop->end_thread();
    }
    if (auto loop = take_loop(kDetached, device))
        loop->end_thread();
}

}  // namespace morvane::read_loop

extern "C" {

void morvane_device_read_until_done(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    std::lock_guard lock(loops_mutex());
    morvane::record::DeviceRecord &record = morvane::record::of(device);
    if (!reap_finished(record.detached_read_loop) || !reap_finished(record.read_loop))
        return;
    auto loop = std::make_shared<ReadLoop>();
    loop->device = device;
    auto *argument = new std::shared_ptr<ReadLoop>(loop);
    if (!loop->thread.start(read_until_done_thread, argument)) {
        delete argument;
        return;
    }
    loop->thread.publish(device->parameters);
    record.read_loop = loop;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Successfully created read thread: device: %p, thread: %p",
                static_cast<void *>(device), loop->thread.log_id());
}

void morvane_device_read_done(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    auto loop = take_loop(kLoop, device);
    if (!loop)
        return;
    loop->stop.store(true);
    if (morvane::device_is_open(device))
        morvane_close_device(device);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Waiting for reading thread to close: device: %p, thread: %p",
                static_cast<void *>(device), loop->thread.log_id());
    if (loop->thread.is_current()) {
        // Called from an input callback: the loop ends when the callback
        // returns; it is remembered until then so that freeing the record
        // (or the next start) can wait for it.
        std::lock_guard lock(loops_mutex());
        morvane::record::of(device).detached_read_loop = loop;
    } else {
        loop->thread.join();
    }
    morvane::read_loop::LoopThread::unpublish(device->parameters);
}

}  // extern "C"
