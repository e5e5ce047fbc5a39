// Reading on a library thread (Windows): morvane_device_read_until_done
// starts a thread that reads the device until it is closed or a read fails,
// and morvane_device_read_done ends it. The thread never closes its own
// handle: whoever joins it does (read_done, the next start, or freeing the
// record), so the handle stays valid for every wait.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/read_loop.h"

namespace morvane::record {

// One loop per started thread. Its own stop flag means a loop that was told
// to stop never resumes, even when its record is opened again at once.
struct ReadLoop {
    morvane_device *device = nullptr;
    HANDLE thread = nullptr;
    DWORD thread_id = 0;

    bool is_current() const { return thread_id == GetCurrentThreadId(); }
    void close_handle() {
        if (thread != nullptr)
            CloseHandle(thread);
        thread = nullptr;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable ended;  // `finished`: the thread no longer touches the record

    void wait_until_finished() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return finished.load(); });
    }
};

}  // namespace morvane::record

namespace {

using morvane::record::ReadLoop;

// Guards the loop members of every private record: the loop of a record,
// and the loop that read_done detached (it was called on the loop's own
// thread) until its thread is known to have ended.
std::mutex &loops_mutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

using LoopMember = std::shared_ptr<ReadLoop> morvane::record::DeviceRecord::*;
constexpr LoopMember kLoop = &morvane::record::DeviceRecord::read_loop;
constexpr LoopMember kDetached = &morvane::record::DeviceRecord::detached_read_loop;

DWORD WINAPI read_until_done_thread(void *argument) {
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
    return 1;
}

// Takes a loop of a record out of its private record.
std::shared_ptr<ReadLoop> take_loop(LoopMember member, morvane_device *device) {
    std::lock_guard lock(loops_mutex());
    morvane::record::DeviceRecord *record = morvane::record::find(device);
    return record == nullptr ? nullptr : std::move(record->*member);
}

// Joins the loop's thread and closes its handle. Never on that thread.
void end_thread(ReadLoop &loop) {
    WaitForSingleObject(loop.thread, INFINITE);
    loop.close_handle();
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
        if (!loop->is_current()) {
            loop->wait_until_finished();
            end_thread(*loop);
        } else {
            loop->close_handle();  // the record goes; nobody waits on it
        }
    }
    if (auto loop = take_loop(kDetached, device); loop && !loop->is_current()) {
        loop->wait_until_finished();
        end_thread(*loop);
    }
}

}  // namespace morvane::read_loop

extern "C" {

void morvane_device_read_until_done(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    std::lock_guard lock(loops_mutex());
    morvane::record::DeviceRecord &record = morvane::record::of(device);
    if (record.detached_read_loop) {
        if (!record.detached_read_loop->finished.load()) {
            MORVANE_REPORT_ERROR("A read thread is already running for this device.");
            return;
        }
        if (!record.detached_read_loop->is_current())
            end_thread(*record.detached_read_loop);
        record.detached_read_loop.reset();
    }
    if (record.read_loop) {
        if (!record.read_loop->finished.load()) {
            MORVANE_REPORT_ERROR("A read thread is already running for this device.");
            return;
        }
        // The previous loop ended on its own (a failed read); reap it.
        end_thread(*record.read_loop);
        record.read_loop.reset();
    }
    auto loop = std::make_shared<ReadLoop>();
    loop->device = device;
    auto *argument = new std::shared_ptr<ReadLoop>(loop);
    loop->thread = CreateThread(nullptr, 0, read_until_done_thread, argument, 0, &loop->thread_id);
    if (loop->thread == nullptr) {
        delete argument;
        return;
    }
    device->parameters.readUntilDoneThread = loop->thread;
    device->parameters.readUntilDoneThreadId = loop->thread_id;
    record.read_loop = loop;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Successfully created read thread: device: %p, thread: %p",
                static_cast<void *>(device), static_cast<void *>(loop->thread));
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
                static_cast<void *>(device), static_cast<void *>(loop->thread));
    if (loop->is_current()) {
        // Called from an input callback: the loop ends when the callback
        // returns; it is remembered until then so that freeing the record
        // (or the next start) can wait for it and close its handle.
        std::lock_guard lock(loops_mutex());
        morvane::record::of(device).detached_read_loop = loop;
    } else {
        end_thread(*loop);
    }
    device->parameters.readUntilDoneThread = nullptr;
    device->parameters.readUntilDoneThreadId = 0;
}

}  // extern "C"
