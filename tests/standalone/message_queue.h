// Decoded messages handed from one thread to the test's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "remote/remote_test_support.h"

namespace morvane::standalone::testing {

class MessageQueue {
  public:
    void push(morvane_messages *message) {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(message);
        arrived_.notify_all();
    }

    // Empty again and open for messages (a new peer).
    void restart() {
        std::lock_guard lock(mutex_);
        messages_.clear();
        ended_ = false;
    }

    // No message will come after those pushed so far: a pop that finds the
    // queue empty returns at once.
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }

    // Whether end() has been called since the last restart().
    bool ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

    // The next message that is not a PING when `skip_pings` is set, waiting
    // up to `limit`; null when none came within it, or at once when none is
    // left and the queue has ended.
    remote::testing::MessagePtr pop(std::chrono::milliseconds limit, bool skip_pings) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        for (;;) {
            arrived_.wait_until(lock, deadline, [&] { return !messages_.empty() || ended_; });
            if (messages_.empty())
                return nullptr;
            remote::testing::MessagePtr message = std::move(messages_.front());
            messages_.pop_front();
            if (!skip_pings || message->common.message_id != MORVANE_MESSAGE_PING)
                return message;
        }
    }

    std::vector<remote::testing::MessagePtr> take_all() {
        std::lock_guard lock(mutex_);
        std::vector<remote::testing::MessagePtr> taken;
        for (auto &message : messages_) taken.push_back(std::move(message));
        messages_.clear();
        return taken;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<remote::testing::MessagePtr> messages_;
    bool ended_ = false;
};

}  // namespace morvane::standalone::testing
