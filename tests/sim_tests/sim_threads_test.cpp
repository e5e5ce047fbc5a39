// The simulated pad answers from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {
namespace {

TEST(SimPadThreads, ConcurrentAccessKeepsEveryEntryAndNoViolation) {
    SimPad pad;
    // The 50-read interlock on kRegion runs out partway through the 800 concurrent status reads.
    pad.script_interlock(kRegion, 50);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pad, t] {
            for (int i = 0; i < kRounds; ++i) {
                uint8_t setting[6] = {41, static_cast<uint8_t>(t), static_cast<uint8_t>(i)};
                pad.set_feature(setting, sizeof setting);
                uint8_t status[73] = {13};
                pad.get_feature(status, sizeof status);
                pad.push_input({1, static_cast<uint8_t>(t)});
                pad.pop_input();
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    // Four threads of 200 rounds each: the log holds two entries per round, the set of report 41
    // and the get of report 13, so push_input and pop_input add none; 800 status reads and 800
    // sets in all, and every pushed report is popped.
    EXPECT_EQ(pad.log().size(), size_t{2 * kThreads * kRounds});
    EXPECT_EQ(pad.status_reads(), kThreads * kRounds);
    EXPECT_EQ(pad.count(Direction::Set, 41), size_t{kThreads * kRounds});
    EXPECT_EQ(pad.pending_input(), 0u);
    EXPECT_TRUE(pad.violations().empty());
}

}  // namespace
}  // namespace morvane::sim
