// The hidraw driver under concurrent use: racing opens of one record, an
// input callback that frees its own list, and a restart of the library
// from a hot-plug callback.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "drivers/linux/real_driver.h"
#include "hidraw/hidraw_fixture.h"

namespace morvane::hidraw {
namespace {

using morvane::proc::descriptor_count;

class Concurrency : public HidrawTest {
  protected:
    void SetUp() override {
        HidrawTest::SetUp();
        real::set_read_wait_ms_for_tests(200);
        node_ = &attach();
    }

    // A chain of this test's own (the fixture does not free it), its pad
    // open, with frees_its_chain registered to free it.
    morvane_device *open_chain_that_frees_itself();

    SimNode *node_ = nullptr;
};

TEST_F(Concurrency, OfTwoRacingOpensExactlyOneSucceedsAndNothingLeaks) {
    morvane_device *record = list().at(0);
    // One open first, so that what the rig or the library set up once per
    // process is in the baseline.
    ASSERT_EQ(morvane_open_device(record), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    ASSERT_EQ(morvane_close_device(record), MORVANE_CODE_SUCCESS);
    const int descriptors = descriptor_count();
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> go{0};
        morvane_error_code results[2] = {};
        auto opener = [&](int index) {
            ++go;
            while (go.load() < 2) std::this_thread::yield();
            results[index] = morvane_open_device(record);
        };
        std::thread first(opener, 0);
        std::thread second(opener, 1);
        first.join();
        second.join();
        ASSERT_EQ(results[0] + results[1], 1) << "round " << round;
        size_t listed = 0;
        morvane_lock_open_devices();
        for (morvane_list_item *item = morvane_get_open_devices()->first; item != nullptr;
             item = item->next)
            listed += item->ptr == record;
        morvane_unlock_open_devices();
        ASSERT_EQ(listed, 1u);
        ASSERT_EQ(morvane_close_device(record), MORVANE_CODE_SUCCESS);
        // The rig ends its side of a closed node on a thread of its own.
        ASSERT_TRUE(eventually([&] { return descriptor_count() <= descriptors; }))
            << "round " << round;
    }
}

// The callback frees the chain of the record it is called for; the driver
// still looks at the record after the delivery, so the free waits for the
// read to end.
std::atomic<morvane_device *> chain_to_free{nullptr};
std::atomic<int> frees_in_callback{0};

void frees_its_chain(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t) {
    if (morvane_device *chain = chain_to_free.exchange(nullptr)) {
        morvane_free_device_list(chain);
        ++frees_in_callback;
    }
}

morvane_device *Concurrency::open_chain_that_frees_itself() {
    frees_in_callback = 0;
    morvane_device *chain = nullptr;
    EXPECT_EQ(morvane_list_devices(&chain), MORVANE_CODE_SUCCESS);
    if (chain == nullptr)
        return nullptr;
    EXPECT_EQ(morvane_open_device(chain), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(chain, frees_its_chain);
    chain_to_free = chain;
    return chain;
}

TEST_F(Concurrency, ACallbackFreesItsListDuringARead) {
    morvane_device *chain = open_chain_that_frees_itself();
    ASSERT_NE(chain, nullptr);
    node_->pad().push_input(pen(10, 20));
    for (int read = 0; read < 20 && frees_in_callback.load() == 0; ++read)
        ASSERT_EQ(morvane_device_read(chain), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(frees_in_callback.load(), 1);
}

TEST_F(Concurrency, ACallbackFreesItsListOnTheReadUntilDoneThread) {
    morvane_device *chain = open_chain_that_frees_itself();
    ASSERT_NE(chain, nullptr);
    const int threads = thread_count();
    morvane_device_read_until_done(chain);
    node_->pad().push_input(pen(10, 20));
    EXPECT_TRUE(eventually([] { return frees_in_callback.load() == 1; }));
    EXPECT_TRUE(eventually([&] { return thread_count() == threads; }));
}

// A hot-plug callback that restarts the library on its first call.
std::atomic<int> restarts{0};
std::atomic<bool> restarted{false};

void restarts_library(morvane_hotplug_type, const char *) {
    if (restarts++ != 0)
        return;
    morvane_destroy();
    morvane_init();
    morvane_register_hotplug_callback(record_hotplug);
    restarted = true;
}

TEST_F(Concurrency, ARestartFromAHotplugCallbackLeavesOneIdleHotplugThread) {
    restarts = 0;
    restarted = false;
    ASSERT_EQ(real::hotplug_threads_for_tests(), 1);
    morvane_register_hotplug_callback(restarts_library);
    attach();
    ASSERT_TRUE(eventually([] { return restarted.load(); }));
    // The old thread ends once its callback returned; the new one waits.
    EXPECT_TRUE(eventually([] { return real::hotplug_threads_for_tests() == 1; }));
    EXPECT_EQ(morvane_real_thread_running(), 1);

    attach();  // reported once, by the new thread, to the new list
    auto reports_of_third = [](const Received &r) {
        size_t count = 0;
        for (const ReceivedHotplug &event : r.hotplugs()) count += event.path == "/dev/hidraw2";
        return count;
    };
    ASSERT_TRUE(received().wait_for([&](const Received &r) { return reports_of_third(r) > 0; }));
    EXPECT_EQ(reports_of_third(received()), 1u);
    EXPECT_EQ(restarts.load(), 1);
    EXPECT_EQ(real::hotplug_threads_for_tests(), 1);
}

// A hot-plug callback that returns only once another thread began to stop
// the library.
std::atomic<bool> callback_entered{false};

void waits_for_the_stop(morvane_hotplug_type, const char *) {
    callback_entered = true;
    eventually([] { return morvane_real_thread_running() == 0; });
}

TEST_F(Concurrency, ARestartFromAnotherThreadWhileACallbackRunsLeavesOneHotplugThread) {
    callback_entered = false;
    morvane_register_hotplug_callback(waits_for_the_stop);
    attach();
    ASSERT_TRUE(eventually([] { return callback_entered.load(); }));
    std::thread restarter([] {
        morvane_destroy();  // waits for the callback
        morvane_init();
    });
    restarter.join();
    EXPECT_EQ(real::hotplug_threads_for_tests(), 1);
    EXPECT_EQ(morvane_real_thread_running(), 1);
    morvane_register_hotplug_callback(record_hotplug);
    attach();
    EXPECT_TRUE(received().wait_for([](const Received &r) { return !r.hotplugs().empty(); }));
}

}  // namespace
}  // namespace morvane::hidraw
