// One record used by several threads at once: two opens race, a feature
// request runs while another thread closes, and an input callback frees the
// list its record belongs to (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "device/feature_access.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"
#include "sim/sim_driver.h"
#include "support/process_counts.h"
#include "support/slowdown.h"

namespace {

namespace sim = morvane::sim;

// A generous wait of a native run, stretched by the runner's slowdown factor.
const auto kPatience = ::morvane::testing::patience(std::chrono::seconds(20));

// The SIM driver's open, made to hold its first caller until released, and
// its free, made to count.
struct OpenGate {
    std::mutex mutex;
    std::condition_variable changed;
    int entries = 0;
    bool released = false;
};
OpenGate *gate = nullptr;
std::atomic<int> frees{0};
morvane_open_device_func sim_open = nullptr;
morvane_driver_device_free_func sim_free = nullptr;

morvane_error_code gated_open(morvane_device *device) {
    {
        std::unique_lock lock(gate->mutex);
        const bool first = gate->entries++ == 0;
        gate->changed.notify_all();
        if (first)
            gate->changed.wait_for(lock, kPatience, [] { return gate->released; });
    }
    return sim_open(device);
}

morvane_error_code counted_free(morvane_device *device) {
    ++frees;
    return sim_free(device);
}

using morvane::proc::thread_count;

class ConcurrentRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        morvane_add_device_driver(sim::driver());
        sim::driver()->initialized = 1;
        pad = sim::attach();
        sim_open = std::exchange(sim::driver()->open_device, gated_open);
        sim_free = std::exchange(sim::driver()->free_device, counted_free);
        gate = &gate_;
        frees = 0;
        ASSERT_EQ(sim::driver()->list_devices(sim::driver(), &record), MORVANE_CODE_SUCCESS);
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        if (record != nullptr)
            morvane_free_device_list(record);
        morvane_destroy();
        sim::detach_all();
        sim::driver()->open_device = sim_open;
        sim::driver()->free_device = sim_free;
        gate = nullptr;
    }

    void open_record() {
        gate_.released = true;
        ASSERT_EQ(morvane_open_device(record), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    }

    static size_t times_in_open_devices(const morvane_device *device) {
        size_t count = 0;
        morvane_lock_open_devices();
        if (morvane_list *list = morvane_get_open_devices())
            for (morvane_list_item *item = list->first; item != nullptr; item = item->next)
                count += item->ptr == device;
        morvane_unlock_open_devices();
        return count;
    }

    OpenGate gate_;
    std::shared_ptr<sim::SimPad> pad;
    morvane_device *record = nullptr;
};

TEST_F(ConcurrentRecords, OfTwoOpensOfOneRecordOnlyOneReachesTheDriver) {
    morvane_error_code first_result = MORVANE_CODE_ERROR;
    std::thread first([&] { first_result = morvane_open_device(record); });
    {
        std::unique_lock lock(gate_.mutex);
        ASSERT_TRUE(gate_.changed.wait_for(lock, kPatience, [&] { return gate_.entries == 1; }));
    }
    const morvane_error_code second_result = morvane_open_device(record);
    const std::string second_error = morvane_get_last_error();
    {
        std::lock_guard lock(gate_.mutex);
        EXPECT_EQ(gate_.entries, 1);
        gate_.released = true;
        gate_.changed.notify_all();
    }
    first.join();

    EXPECT_EQ(second_result, MORVANE_CODE_ERROR);
    EXPECT_EQ(second_error, "Device is already open.");
    EXPECT_EQ(first_result, MORVANE_CODE_SUCCESS);
    EXPECT_EQ(times_in_open_devices(record), 1u);
    EXPECT_EQ(morvane_list_count(record->input_callbacks), 0u);
    // Open again once closed: the claim of the first open was given back.
    ASSERT_EQ(morvane_close_device(record), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(morvane_open_device(record), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
}

// The request reads the open flag while close clears it on another thread.
TEST_F(ConcurrentRecords, FeatureRequestsWhileAnotherThreadCloses) {
    open_record();
    std::atomic<int> requests{0};
    std::thread requester([&] {
        while (true) {
            uint8_t buffer[10] = {100};
            if (morvane_hid_get_feature_report(record, buffer, sizeof buffer) !=
                MORVANE_CODE_SUCCESS)
                break;  // closed
            ++requests;
        }
    });
    while (requests.load() < 10) std::this_thread::yield();
    EXPECT_EQ(morvane_close_device(record), MORVANE_CODE_SUCCESS);
    requester.join();
    EXPECT_STREQ(morvane_get_last_error(), "Device doesn't appear to be open.");
}

// A callback frees the list of the record it is called for. The record is
// freed once the read that delivered the report is over, and the callbacks
// after it are not called.
std::atomic<morvane_device *> list_to_free{nullptr};
std::atomic<int> later_calls{0};

void frees_its_list(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t) {
    morvane_free_device_list(list_to_free.exchange(nullptr));
}
void called_later(morvane_device *, morvane_input_report *, uint8_t, uint8_t *, uint32_t) {
    ++later_calls;
}

TEST_F(ConcurrentRecords, ACallbackFreesItsListOnTheApplicationsThread) {
    open_record();
    later_calls = 0;
    morvane_register_input_callback(record, frees_its_list);
    morvane_register_input_callback(record, called_later);
    list_to_free = record;
    pad->push_input({1, 1, 2, 0, 3, 0});
    EXPECT_EQ(morvane_device_read(record), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(frees.load(), 1);
    EXPECT_EQ(later_calls.load(), 0);
    EXPECT_EQ(times_in_open_devices(record), 0u);
    record = nullptr;
}

TEST_F(ConcurrentRecords, ACallbackFreesItsListOnTheReadUntilDoneThread) {
    open_record();
    morvane_register_input_callback(record, frees_its_list);
    list_to_free = record;
    const int threads = thread_count();
    morvane_device_read_until_done(record);
    pad->push_input({1, 1, 2, 0, 3, 0});
    // The loop thread frees the record, then ends.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((frees.load() == 0 || thread_count() != threads) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(frees.load(), 1);
    EXPECT_EQ(thread_count(), threads);
    record = nullptr;
}

}  // namespace
