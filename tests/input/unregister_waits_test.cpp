// Once an unregistration returns, its callback is never called again: a
// call already under way on another thread is waited for, and a call not
// yet made by a delivery that began before is skipped. Input and hot-plug
// callbacks alike (run under the thread sanitizer in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "device/callback_calls.h"
#include "device/hotplug_callbacks.h"
#include "input/input_test_support.h"
#include "support/slowdown.h"

namespace {

using morvane::testing::deliver;
using morvane::testing::HandRecord;

// A generous wait of a native run, stretched by the runner's slowdown factor.
const auto kPatience = ::morvane::testing::patience(std::chrono::seconds(20));

// What the threads of one test tell each other.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;       // the blocking callback is inside its call
    bool released = false;      // ... and may return
    bool waiting = false;       // an unregistration waits for a call
    bool unregistered = false;  // the unregistration returned
    int late_calls = 0;         // calls of `target` after its unregistration returned
    int calls = 0;
    const void *target = nullptr;  // the callback the test unregisters

    void set(bool Events::*flag) {
        std::lock_guard lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
    bool wait(const std::function<bool()> &ready) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, ready);
    }
    // The body of every test callback: counts the call, notes whether it
    // came after the unregistration, and blocks when asked to.
    void called(const void *self, bool block) {
        std::unique_lock lock(mutex);
        ++calls;
        if (unregistered && self == target)
            ++late_calls;
        if (!block)
            return;
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, kPatience, [this] { return released; });
        if (unregistered && self == target)
            ++late_calls;  // still inside after the unregistration returned
    }
};

Events *events = nullptr;

void note_wait() {
    events->set(&Events::waiting);
}

class UnregisterWaits : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        events = &events_;
        morvane::callbacks::set_wait_hook_for_tests(note_wait);
        record.open();
    }
    void TearDown() override {
        morvane::callbacks::set_wait_hook_for_tests(nullptr);
        morvane_destroy();
        events = nullptr;
    }

    // Unregisters on a thread of its own while `delivery` runs on another,
    // with the delivery's first callback held inside its call until the
    // unregistration either waits or has returned.
    void unregister_during(const void *target, const std::function<void()> &delivery,
                           const std::function<void()> &unregister) {
        events_.target = target;
        std::thread reader(delivery);
        ASSERT_TRUE(events_.wait([&] { return events_.entered; }));
        std::thread unregistering([&] {
            unregister();
            events_.set(&Events::unregistered);
        });
        ASSERT_TRUE(events_.wait([&] { return events_.waiting || events_.unregistered; }));
        events_.set(&Events::released);
        unregistering.join();
        reader.join();
    }

    Events events_;
    HandRecord record{{MORVANE_REGION_TYPE_BUTTON}};
};

void blocking_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t);
void plain_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t);
void blocking_hotplug(morvane_hotplug_type, const char *);
void plain_hotplug(morvane_hotplug_type, const char *);

template <typename Callback>
const void *as_target(Callback callback) {
    return reinterpret_cast<const void *>(callback);
}

void blocking_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t) {
    events->called(as_target(blocking_input), true);
}
void plain_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t) {
    events->called(as_target(plain_input), false);
}
void blocking_hotplug(morvane_hotplug_type, const char *) {
    events->called(as_target(blocking_hotplug), true);
}
void plain_hotplug(morvane_hotplug_type, const char *) {
    events->called(as_target(plain_hotplug), false);
}

TEST_F(UnregisterWaits, ForAnInputCallbackUnderWayOnTheReadingThread) {
    morvane_register_input_callback(record.get(), blocking_input);
    unregister_during(
        as_target(blocking_input),
        [&] {
            deliver(record.get(), {1, 1, 2, 0, 3, 0});
        },
        [&] { morvane_unregister_input_callback(record.get(), blocking_input); });
    EXPECT_TRUE(events_.waiting);
    EXPECT_EQ(events_.late_calls, 0);
}

TEST_F(UnregisterWaits, AnInputCallbackNotYetCalledByTheDeliveryIsSkipped) {
    morvane_register_input_callback(record.get(), blocking_input);
    morvane_register_input_callback(record.get(), plain_input);
    unregister_during(
        as_target(plain_input),
        [&] {
            deliver(record.get(), {1, 1, 2, 0, 3, 0});
        },
        [&] { morvane_unregister_input_callback(record.get(), plain_input); });
    EXPECT_FALSE(events_.waiting);  // nothing of plain_input was under way
    EXPECT_EQ(events_.calls, 1);
    EXPECT_EQ(events_.late_calls, 0);
}

TEST_F(UnregisterWaits, ForAHotplugCallbackUnderWayOnTheDriversThread) {
    morvane_register_hotplug_callback(blocking_hotplug);
    unregister_during(
        as_target(blocking_hotplug),
        [] { morvane::hotplug::notify(MORVANE_HOTPLUG_ATTACHED, "/dev/hidraw3"); },
        [] { morvane_unregister_hotplug_callback(blocking_hotplug); });
    EXPECT_TRUE(events_.waiting);
    EXPECT_EQ(events_.late_calls, 0);
}

TEST_F(UnregisterWaits, AHotplugCallbackNotYetCalledByTheNoticeIsSkipped) {
    morvane_register_hotplug_callback(blocking_hotplug);
    morvane_register_hotplug_callback(plain_hotplug);
    unregister_during(
        as_target(plain_hotplug),
        [] { morvane::hotplug::notify(MORVANE_HOTPLUG_DETACHED, "/dev/hidraw3"); },
        [] { morvane_unregister_hotplug_callback(plain_hotplug); });
    EXPECT_FALSE(events_.waiting);
    EXPECT_EQ(events_.calls, 1);
    EXPECT_EQ(events_.late_calls, 0);
}

// Unregistering from inside the call itself must not wait for that call.
void unregisters_itself(morvane_hotplug_type, const char *) {
    events->called(as_target(unregisters_itself), false);
    morvane_unregister_hotplug_callback(unregisters_itself);
}

TEST_F(UnregisterWaits, NotForTheCallOfTheUnregisteringThreadItself) {
    morvane_register_hotplug_callback(unregisters_itself);
    std::thread notice([] { morvane::hotplug::notify(MORVANE_HOTPLUG_ATTACHED, "/dev/hidraw3"); });
    notice.join();
    EXPECT_FALSE(events_.waiting);
    EXPECT_EQ(events_.calls, 1);
    EXPECT_EQ(morvane_list_count(morvane_get_device_callbacks()), 0u);
}

}  // namespace
