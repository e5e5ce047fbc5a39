// A debug-log handler that holds the thread writing one given record until
// the test lets it go: a test keeps a thread of the library at that point
// of its code while it does something else.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "morvane/morvane-debug.h"

namespace morvane::windows::testing {

class RecordHold {
  public:
    // Holds every thread that writes `message` (at INFO or above) from now
    // on, until release().
    explicit RecordHold(std::string message) : message_(std::move(message)) {
        handler_.publish = &RecordHold::publish;
        handler_.level = MORVANE_DEBUG_LEVEL_INFO;
        handler_.handlerData = this;
        morvane_debug_add_handler(&handler_);
    }
    ~RecordHold() {
        release();
        morvane_debug_remove_handler(&handler_);  // waits for the held threads to leave
    }
    RecordHold(const RecordHold &) = delete;
    RecordHold &operator=(const RecordHold &) = delete;

    // Whether a thread came to the record within `limit`.
    bool wait_until_held(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return held_; });
    }
    // Lets the held threads and later writers of the record go on.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    static void publish(morvane_debug_handler *handler, morvane_debug_message *message) {
        auto *self = static_cast<RecordHold *>(handler->handlerData);
        if (message->message == nullptr || self->message_ != message->message)
            return;
        std::unique_lock lock(self->mutex_);
        self->held_ = true;
        self->changed_.notify_all();
        self->changed_.wait(lock, [&] { return self->released_; });
    }

    const std::string message_;
    morvane_debug_handler handler_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace morvane::windows::testing
