// Logging from many threads while the module stops (and starts again).
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "debug/debug_state.h"
#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug::testing {
namespace {

// Number of logging threads in each race test.
constexpr int kLoggers = 4;
// Bound on the records of one logger, so that a stop that never gets its turn
// fails the test instead of filling the disk.
constexpr long kMaxRecords = 2'000'000;

// Counts publications and those that arrive once the stop has returned.
struct Counter {
    // Only publish is set; the other callbacks stay value-initialised.
    morvane_debug_handler handler{};
    std::atomic<long> published{0};
    std::atomic<long> after_stop{0};
    std::atomic<bool> stopped{false};

    static Counter &of(morvane_debug_handler *h) { return *static_cast<Counter *>(h->handlerData); }

    Counter() {
        // Counts every record. after_stop counts those that arrive once stopped is set, and
        // stopped is set only after morvane_debug_destroy returns.
        handler.publish = [](morvane_debug_handler *h, morvane_debug_message *) {
            Counter &c = of(h);
            c.published.fetch_add(1);
            if (c.stopped.load())
                c.after_stop.fetch_add(1);
        };
        handler.level = MORVANE_DEBUG_LEVEL_ALL;
        handler.handlerData = this;
    }
    // Leaves the handler list when destroyed, so the module keeps no pointer to a dead Counter.
    // Copying is deleted because handlerData points at this object.
    ~Counter() { morvane_debug_remove_handler(&handler); }
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;
};

class DebugRaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG", "1", 1);
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
    }
    void TearDown() override { morvane_debug_destroy(); }

    TempFolder folder_;
};

TEST_F(DebugRaceTest, LoggingWhileStoppingIsSafeAndStopsPublication) {
    morvane_debug_init("ordavis");
    Counter counter;
    morvane_debug_add_handler(&counter.handler);

    std::atomic<int> warmed_up{0};
    std::vector<std::thread> loggers;
    for (int t = 0; t < kLoggers; ++t) {
        loggers.emplace_back([&, t] {
            long logged = 0;
            bool counted = false;
            // Keep logging across the stop and for a while after it.
            for (int after = 0; after < 2000 && logged < kMaxRecords;) {
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "thread %d record %ld", t, logged);
                ++logged;
                // Each thread signals once, at its 200th record, so the stop comes while all
                // loggers are running.
                if (!counted && logged == 200) {
                    warmed_up.fetch_add(1);
                    counted = true;
                }
                if (counter.stopped.load())
                    ++after;
            }
        });
    }
    while (warmed_up.load() < kLoggers) std::this_thread::yield();
    // Stop first, then set the flag: any publication the counter sees after the flag came after
    // destroy had returned.
    morvane_debug_destroy();
    counter.stopped.store(true);
    for (std::thread &logger : loggers) logger.join();

    // At least 200 records from each thread reached the counter before the stop.
    EXPECT_GE(counter.published.load(), 200L * kLoggers);
    EXPECT_EQ(counter.after_stop.load(), 0);
    // After the stop, max_level is back to 700, the NONE level.
    EXPECT_EQ(morvane::log::max_level.load(), 700);

    // The file handler wrote whole records only, one per line pair.
    std::string log = read_file(folder_.file("morvane-debug-ordavis-" + pid_text() + ".log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    size_t headers = 0, bodies = 0;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        // Body lines start with three spaces and every other line is a header, so equal counts
        // mean no record was torn or interleaved.
        if (log.compare(at, 3, "   ") == 0)
            ++bodies;
        else
            ++headers;
        at = end + 1;
    }
    EXPECT_EQ(headers, bodies);
}

TEST_F(DebugRaceTest, RepeatedStartAndStopWhileLogging) {
    // Only the counting handler: fifty log files of every record would make
    // the test's pace depend on the disk.
    ::setenv("MORVANE_DEBUG_HANDLERS", "counter", 1);
    std::atomic<bool> done{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> loggers;
    for (int t = 0; t < kLoggers; ++t) {
        loggers.emplace_back([&, t] {
            // Counts a thread as finished when its lambda exits, so the main loop stops waiting
            // for records that can no longer come.
            struct Finish {
                std::atomic<int> &finished;
                ~Finish() { finished.fetch_add(1); }
            } finish{finished};
            for (long logged = 0; !done.load() && logged < kMaxRecords; ++logged) {
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "thread %d", t);
                MORVANE_FUNCTION_SCOPE();
                // While the hold lasts, the trace handle is read under the trace lock; in this
                // setup it must never be open, not even in the middle of a restart.
                ModuleHold hold;
                if (hold.trace_enabled() && hold.trace_lock() != nullptr) {
                    morvane_mutex_lock(hold.trace_lock());
                    EXPECT_EQ(hold.trace_handle(), nullptr);
                    morvane_mutex_unlock(hold.trace_lock());
                }
            }
        });
    }
    // Fifty cycles, each with a fresh Counter added after init. Each waits until 20 records (5 per
    // logger) were published or every logger has ended.
    for (int cycle = 0; cycle < 50; ++cycle) {
        Counter counter;
        morvane_debug_init("ordavis");
        morvane_debug_add_handler(&counter.handler);
        while (counter.published.load() < 5 * kLoggers && finished.load() < kLoggers)
            std::this_thread::yield();
        // after_stop of 0 means no publication reached the counter once destroy had returned. The
        // Counter's destructor then removes its handler from the stopped module.
        morvane_debug_destroy();
        counter.stopped.store(true);
        EXPECT_EQ(counter.after_stop.load(), 0);
    }
    done.store(true);
    for (std::thread &logger : loggers) logger.join();
}

}  // namespace
}  // namespace morvane::debug::testing
