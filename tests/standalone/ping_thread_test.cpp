// The server's ping thread: a PING numbered 1 after every pause of
// 2500 ms, the first one a pause after the start. The pause is the test's:
// it records each one and waits until the test lets it end.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "standalone/server_harness.h"

namespace morvane::standalone::testing {
namespace {

struct Pauses {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> asked;  // milliseconds of each pause begun
    size_t released = 0;
};

// Never freed: the ping thread never ends and waits here at the test's end.
Pauses &pauses() {
    static auto *instance = new Pauses;
    return *instance;
}

void recorded_pause(uint32_t milliseconds) {
    Pauses &p = pauses();
    std::unique_lock lock(p.mutex);
    p.asked.push_back(milliseconds);
    const size_t mine = p.asked.size();
    p.changed.notify_all();
    p.changed.wait(lock, [&] { return p.released >= mine; });
}

// Waits until `count` pauses have begun; their lengths.
std::vector<uint32_t> wait_for_pauses(size_t count) {
    Pauses &p = pauses();
    std::unique_lock lock(p.mutex);
    p.changed.wait(lock, [&] { return p.asked.size() >= count; });
    return p.asked;
}

void end_one_pause() {
    std::lock_guard lock(pauses().mutex);
    ++pauses().released;
    pauses().changed.notify_all();
}

TEST(PingThread, PingsNumberedOneEveryTwoAndAHalfSeconds) {
    if (!wait_for_pauses(0).empty())
        GTEST_SKIP() << "the ping thread runs once a process and ran already";
    install_capture();
    take_sent();
    set_ping_pause_for_testing(recorded_pause);
    start_ping_thread();
    EXPECT_EQ(wait_for_pauses(1), std::vector<uint32_t>{2500});
    EXPECT_TRUE(take_sent().empty());  // nothing before the first pause ends
    for (size_t ping = 1; ping <= 2; ++ping) {
        end_one_pause();
        MessagePtr sent = next_sent();
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->common.message_id, MORVANE_MESSAGE_PING);
        EXPECT_EQ(sent->common.seq_num, 1u);
        EXPECT_EQ(wait_for_pauses(ping + 1), std::vector<uint32_t>(ping + 1, 2500));
    }
    EXPECT_TRUE(take_sent().empty());
}

}  // namespace
}  // namespace morvane::standalone::testing
