// Delivery on a reading thread while other threads close the device or
// change its callbacks (run under the thread sanitizer in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "input/input_test_support.h"
#include "support/slowdown.h"

namespace {

using morvane::testing::deliver;
using morvane::testing::extended;
using morvane::testing::HandRecord;
using morvane::testing::Recorder;

// A generous wait of a native run, stretched by the runner's slowdown factor.
const auto kPatience = ::morvane::testing::patience(std::chrono::seconds(20));

class DeliveryThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        morvane_init();
        Recorder::reset();
        record.open();
    }
    void TearDown() override { morvane_destroy(); }

    HandRecord record{{MORVANE_REGION_TYPE_CONTAINER, MORVANE_REGION_TYPE_BUTTON}};
};

// The callback holds the delivery open until another thread has closed the
// device, then reads the region its event points to.
std::promise<void> *entered = nullptr;
std::shared_future<void> *closed = nullptr;
std::atomic<int> region_read_after_close{-1};

void waits_for_close(morvane_device *, morvane_input_report *report, uint8_t, uint8_t *, uint32_t) {
    entered->set_value();
    if (closed->wait_for(kPatience) != std::future_status::ready)
        return;
    region_read_after_close = report->button_down.region->common.region_number;
}

TEST_F(DeliveryThreads, CloseFromAnotherThreadDuringDelivery) {
    std::promise<void> entered_promise;
    std::promise<void> closed_promise;
    std::shared_future<void> closed_future = closed_promise.get_future().share();
    entered = &entered_promise;
    closed = &closed_future;

    morvane_register_input_callback(record.get(), waits_for_close);
    morvane_register_input_callback(record.get(), Recorder::callback);
    std::thread reader([&] { deliver(record.get(), extended(1, 1, 1, 2)); });

    ASSERT_EQ(entered_promise.get_future().wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(morvane_close_device(record.get()), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(record.get()->input_callbacks, nullptr);
    closed_promise.set_value();
    reader.join();

    EXPECT_EQ(region_read_after_close.load(), 2);
    EXPECT_TRUE(Recorder::calls().empty());  // no callback starts after the close
    EXPECT_EQ(record.get()->regions, nullptr);
}

// A reading thread whose callback closes the device at its 50th report,
// while the application thread keeps registering and unregistering.
std::atomic<int> reports_seen{0};

void closes_at_fiftieth(morvane_device *device, morvane_input_report *, uint8_t, uint8_t *,
                        uint32_t) {
    if (++reports_seen == 50)
        morvane_close_device(device);
}

TEST_F(DeliveryThreads, ACallbackClosesItsOwnDeviceWhileOthersRegister) {
    reports_seen = 0;
    morvane_register_input_callback(record.get(), closes_at_fiftieth);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i) deliver(record.get(), extended(i % 2, 1, 1, 2));
        done = true;
    });
    while (!done) {
        morvane_register_input_callback(record.get(), Recorder::callback);
        morvane_unregister_input_callback(record.get(), Recorder::callback);
    }
    reader.join();
    EXPECT_EQ(reports_seen.load(), 50);
    EXPECT_EQ(record.get()->open, 0);
    EXPECT_EQ(record.get()->regions, nullptr);
}

std::atomic<int> self_removing_calls{0};

void unregisters_itself(morvane_device *device, morvane_input_report *, uint8_t, uint8_t *,
                        uint32_t) {
    ++self_removing_calls;
    morvane_unregister_input_callback(device, unregisters_itself);
}

TEST_F(DeliveryThreads, ACallbackUnregistersItselfOnTheReadingThread) {
    self_removing_calls = 0;
    morvane_register_input_callback(record.get(), unregisters_itself);
    morvane_register_input_callback(record.get(), Recorder::callback);
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i) deliver(record.get(), {1, 1, 2, 0, 3, 0});
    });
    reader.join();
    EXPECT_EQ(self_removing_calls.load(), 1);
    EXPECT_EQ(Recorder::calls().size(), 100u);
}

TEST_F(DeliveryThreads, RegisterAndUnregisterWhileAnotherThreadDelivers) {
    morvane_register_input_callback(record.get(), Recorder::callback);
    constexpr int kReports = 2000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < kReports; ++i) deliver(record.get(), extended(i % 2, 1, 1, i % 3));
        done = true;
    });
    int rounds = 0;
    while (!done || rounds < 100) {
        morvane_register_input_callback(record.get(), Recorder::second_callback);
        morvane_unregister_input_callback(record.get(), Recorder::second_callback);
        ++rounds;
    }
    reader.join();
    // The callback registered throughout saw every report once.
    EXPECT_EQ(Recorder::calls().size() - Recorder::second_calls_order().size(),
              static_cast<size_t>(kReports));
    EXPECT_EQ(morvane_list_count(record.get()->input_callbacks), 1u);
}

}  // namespace
