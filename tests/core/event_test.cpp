/*
 * Tests the library's event, recursive mutex, thread and tick wrappers. The event tests show a
 * trigger that stays set until morvane_event_reset, so waits that start after the trigger still
 * pass, and one trigger releases every waiter. Threads share one Waiter and count their wake-ups
 * through its atomic. The thread tests compare raw handle bytes against a zeroed handle to show
 * that join clears the handle. The tick test brackets one morvane_get_ticks call between two
 * wall-clock readings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "morvane/morvane-event.h"

namespace {

// One instance is shared by every thread of a test; woken counts how many waits have returned.
struct Waiter {
    morvane_event *event;
    std::atomic<int> *woken;
};

// Thread entry for morvane_thread_init: it increments the counter only after morvane_event_wait
// returns, so the final count is the number of released waiters.
void *wait_then_count(void *arg) {
    auto *waiter = static_cast<Waiter *>(arg);
    morvane_event_wait(waiter->event);
    waiter->woken->fetch_add(1);
    return nullptr;
}

// The event is triggered before either thread exists, so both waits must pass on the stored flag
// rather than on a wake-up.
TEST(Event, TriggerBeforeWaitLetsEveryLaterWaitPassUntilReset) {
    morvane_event event;
    morvane_event_init(&event);
    morvane_event_trigger(&event);
    std::atomic<int> woken{0};
    Waiter waiter{&event, &woken};
    morvane_thread first, second;
    morvane_thread_init(&first, wait_then_count, &waiter);
    morvane_thread_init(&second, wait_then_count, &waiter);
    morvane_thread_join(&first);
    morvane_thread_join(&second);
    EXPECT_EQ(woken.load(), 2);
    morvane_event_reset(&event);
    EXPECT_EQ(event.triggered, 0);
    morvane_event_destroy(&event);
}

// The threads may not have reached their wait when the trigger fires; the count of 3 holds either
// way, because the flag stays set and late waits pass too.
TEST(Event, TriggerWakesEveryWaiter) {
    morvane_event event;
    morvane_event_init(&event);
    std::atomic<int> woken{0};
    Waiter waiter{&event, &woken};
    morvane_thread threads[3];
    for (auto &thread : threads) morvane_thread_init(&thread, wait_then_count, &waiter);
    morvane_event_trigger(&event);
    for (auto &thread : threads) morvane_thread_join(&thread);
    EXPECT_EQ(woken.load(), 3);
    morvane_event_destroy(&event);
}

// The second lock by the same thread would block forever on a non-recursive mutex.
TEST(Mutex, IsRecursive) {
    morvane_mutex mutex;
    morvane_mutex_init(&mutex);
    morvane_mutex_lock(&mutex);
    morvane_mutex_lock(&mutex);
    morvane_mutex_unlock(&mutex);
    morvane_mutex_unlock(&mutex);
    // Released completely: another thread can take it.
    std::atomic<bool> taken{false};
    // This succeeds only if the two unlocks fully released both locks; join makes taken visible
    // before the check.
    std::thread other([&] {
        morvane_mutex_lock(&mutex);
        taken = true;
        morvane_mutex_unlock(&mutex);
    });
    other.join();
    EXPECT_TRUE(taken);
    morvane_mutex_destroy(&mutex);
}

// Compares the raw bytes of the platform handle with those of a value-initialized morvane_thread.
bool is_null_handle(const morvane_thread &thread) {
    const morvane_thread none{};
    return std::memcmp(&thread.thread, &none.thread, sizeof none.thread) == 0;
}

TEST(Thread, JoiningANullHandleReturnsAtOnce) {
    morvane_thread thread{};
    morvane_thread_join(&thread);
    EXPECT_TRUE(is_null_handle(thread));
}

// A joined thread's handle is cleared, so joining it again is the harmless
// join of a null handle, not a second join of a finished thread.
TEST(Thread, AJoinedHandleIsClearedAndASecondJoinReturns) {
    // Static because the lambda must convert to a plain function pointer and so cannot capture; it
    // is reset so that a repeated run of the test starts from zero.
    static std::atomic<int> runs{0};
    runs = 0;
    morvane_thread thread{};
    morvane_thread_init(
        &thread,
        [](void *) -> void * {
            ++runs;
            return nullptr;
        },
        nullptr);
    ASSERT_FALSE(is_null_handle(thread));
    morvane_thread_join(&thread);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(is_null_handle(thread));
    morvane_thread_join(&thread);
    EXPECT_TRUE(is_null_handle(thread));
}

// Milliseconds since the epoch from the system clock, the same scale the tick test expects.
uint64_t wall_clock_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

// Read between two readings of the wall clock (however far apart a busy
// machine puts them), give or take a second for a coarser clock.
TEST(Ticks, AreTheLowBitsOfWallClockMilliseconds) {
    const uint64_t before = wall_clock_ms();
    const uint32_t ticks = morvane_get_ticks();
    const uint64_t after = wall_clock_ms();
    // The subtraction wraps in 32 bits and the cast makes it signed, so a wrap between the
    // readings still gives a small difference. For example, if before's low bits are 4294967290
    // and ticks is 5, the difference comes out as 11.
    const auto since_before = static_cast<int32_t>(ticks - static_cast<uint32_t>(before));
    EXPECT_GT(since_before, -1000);
    EXPECT_LT(since_before, static_cast<int64_t>(after - before) + 1000);
}

}  // namespace
