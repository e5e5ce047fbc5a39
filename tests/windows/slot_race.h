// Slot calls of a remote-session driver on four threads while the driver's
// session disconnects: the calls under way end, and later ones return 0
// without sending anything.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane::windows::testing {

struct SlotRace {
    morvane_device_driver *driver;
    // Bytes the channel has taken so far.
    std::function<size_t()> written;
    // Ends the session; returns once the driver was destroyed.
    std::function<void()> disconnect;
};

inline void run_slot_race(const SlotRace &race) {
    auto *device = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
    device->path = strdup("1");
    device->driver = race.driver;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            uint8_t report[8] = {0x09};
            while (!stop.load()) {
                race.driver->get_feature_report(device, report, sizeof report);
                calls.fetch_add(1);
            }
        });
    // The requests wait for replies that never come until the destroy fails
    // them.
    while (race.written() == 0) std::this_thread::yield();
    race.disconnect();
    const int after_destroy = calls.load();
    while (calls.load() < after_destroy + 20) std::this_thread::yield();
    stop.store(true);
    for (auto &c : callers) c.join();
    const size_t sent = race.written();
    uint8_t report[8] = {0x09};
    EXPECT_EQ(race.driver->get_feature_report(device, report, sizeof report), 0);
    EXPECT_EQ(race.driver->open_device(device), 0);
    morvane_device *list = nullptr;
    EXPECT_EQ(race.driver->list_devices(race.driver, &list), 0);
    EXPECT_EQ(race.written(), sent);
    std::free(device->path);
    std::free(device);
}

}  // namespace morvane::windows::testing
