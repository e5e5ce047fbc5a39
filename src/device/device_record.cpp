// The table of private device records.
#include "device/device_record.h"
#include "morvane/morvane-driver.h"

#include <mutex>
#include <unordered_map>

namespace morvane::record {

namespace {

// One mutex guards both the map and every record's driver_state.
struct Table {
    std::mutex lock;
    std::unordered_map<const morvane_device *, std::unique_ptr<DeviceRecord>> records;
};

// Built on first use and never destroyed, so readers on threads that
// outlive static destruction still find it.
Table &table() {
    static auto *instance = new Table;
    return *instance;
}

}  // namespace

DeviceRecord &of(const morvane_device *device) {
    std::lock_guard guard(table().lock);
    // The map's operator[] adds an empty entry the first time a device is seen, so of() always
    // yields a record. The reference stays valid after the lock is released because the unique_ptr
    // keeps the record in place across rehashing, until drop().
    auto &slot = table().records[device];
    if (!slot)
        slot = std::make_unique<DeviceRecord>();
    return *slot;
}

DeviceRecord *find(const morvane_device *device) {
    std::lock_guard guard(table().lock);
    auto found = table().records.find(device);
    return found == table().records.end() ? nullptr : found->second.get();
}

void drop(const morvane_device *device) {
    // The record is destroyed only when `dropped` goes out of scope, after the lock is released,
    // so its driver state is released without the table lock held.
    std::unique_ptr<DeviceRecord> dropped;
    {
        std::lock_guard guard(table().lock);
        auto found = table().records.find(device);
        if (found == table().records.end())
            return;
        dropped = std::move(found->second);
        table().records.erase(found);
    }
}

// of() takes and releases the lock, then it is taken again for the swap. The previous state is
// handed back, so it is released outside the lock.
std::shared_ptr<void> set_driver_state(morvane_device *device, std::shared_ptr<void> state) {
    DeviceRecord &record = of(device);
    std::lock_guard guard(table().lock);
    std::swap(record.driver_state, state);
    return state;
}

std::shared_ptr<void> driver_state(const morvane_device *device) {
    std::lock_guard guard(table().lock);
    auto found = table().records.find(device);
    return found == table().records.end() ? nullptr : found->second->driver_state;
}

std::shared_ptr<void> take_driver_state(morvane_device *device) {
    std::lock_guard guard(table().lock);
    auto found = table().records.find(device);
    // Moving leaves the record's state empty, so a later driver_state() returns null.
    return found == table().records.end() ? nullptr : std::move(found->second->driver_state);
}

}  // namespace morvane::record
