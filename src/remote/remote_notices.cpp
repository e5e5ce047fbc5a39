// Attach and detach notices: one worker per dispatch delivers them to the
// hot-plug callbacks in the order they arrived, off the dispatch's read
// thread, so a callback may call back into the library.
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "device/hotplug_callbacks.h"
#include "remote/remote_client_internal.h"

namespace morvane::remote {
namespace {

// One thread per dispatch takes notices in FIFO order and hands each to
// morvane_remote_notify_hotplug_thread. The constructor starts the thread at once, and the
// destructor stops and joins it.
class NoticeWorker {
  public:
    NoticeWorker() : thread_([this] { run(); }) {}
    // stopping_ is set under the lock, so run cannot miss it between its check and its wait.
    ~NoticeWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
        // run checks stopping_ before the queue, so notices still queued at shutdown are freed
        // here and never delivered.
        for (morvane_remote_hotplug_notice *notice : queue_) {
            std::free(notice->path);
            std::free(notice);
        }
    }
    NoticeWorker(const NoticeWorker &) = delete;
    NoticeWorker &operator=(const NoticeWorker &) = delete;

    // Takes ownership of the notice.
    void push(morvane_remote_hotplug_notice *notice) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(notice);
        }
        changed_.notify_all();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The predicate guards against spurious wakeups. It also catches a notice pushed
            // before this wait began.
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            morvane_remote_hotplug_notice *notice = queue_.front();
            queue_.pop_front();
            // The lock is released for the callback so that push can keep queueing while a slow
            // callback runs.
            lock.unlock();
            morvane_remote_notify_hotplug_thread(notice);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<morvane_remote_hotplug_notice *> queue_;
    bool stopping_ = false;
    // Declared last so that the mutex, condition variable, queue and flag are all constructed
    // before the thread starts running run().
    std::thread thread_;
};

std::mutex workers_mutex;
// Owns each worker through a raw pointer. workers_mutex guards only the map, while each worker
// guards its own queue.
std::map<morvane_serial_dispatch *, NoticeWorker *> workers;

}  // namespace

// Queues a notice for the dispatch's worker; false when it has none.
bool queue_notice(morvane_serial_dispatch *dispatch, morvane_remote_hotplug_notice *notice) {
    // The push happens under workers_mutex, so stop_notices cannot erase and delete this worker
    // partway through.
    std::lock_guard lock(workers_mutex);
    auto found = workers.find(dispatch);
    if (found == workers.end())
        return false;
    found->second->push(notice);
    return true;
}

}  // namespace morvane::remote

extern "C" {

morvane_error_code morvane_remote_start_notices(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    if (dispatch == nullptr)
        return MORVANE_CODE_ERROR;
    std::lock_guard lock(morvane::remote::workers_mutex);
    // operator[] inserts a null entry for a new dispatch, which is then filled. A second start for
    // the same dispatch keeps the existing worker.
    auto &worker = morvane::remote::workers[dispatch];
    if (worker == nullptr)
        worker = new morvane::remote::NoticeWorker;
    return MORVANE_CODE_SUCCESS;
}

void morvane_remote_stop_notices(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    morvane::remote::NoticeWorker *worker = nullptr;
    {
        std::lock_guard lock(morvane::remote::workers_mutex);
        auto found = morvane::remote::workers.find(dispatch);
        if (found == morvane::remote::workers.end())
            return;
        worker = found->second;
        // The entry is erased under the lock, but the delete happens outside it. The delete joins
        // the worker thread, which may be inside a callback, and holding workers_mutex during that
        // join would block every queue_notice call meanwhile.
        morvane::remote::workers.erase(found);
    }
    delete worker;
}

void morvane_remote_notify_hotplug_thread(morvane_remote_hotplug_notice *notice) {
    MORVANE_FUNCTION_SCOPE();
    if (notice == nullptr)
        return;
    // After notify returns, the notice and its path are freed here, so the caller must not touch
    // either again.
    morvane::hotplug::notify(notice->type, notice->path);
    std::free(notice->path);
    std::free(notice);
}

}  // extern "C"
