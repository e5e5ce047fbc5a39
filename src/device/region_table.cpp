// Replacement and retirement of the device's legacy region table.
#include "device/region_table.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "device/device_record.h"
#include "device/device_slots.h"
#include "morvane/morvane-regions.h"

namespace morvane::regions {

namespace {

// Guards the tables replaced while their device is open (kept in the
// device's private record) and serialises the writers of `regions`, so two
// concurrent slot updates never lose one another.
std::mutex &tables_lock() {
    static auto *mutex = new std::mutex;  // outlives every static destructor
    return *mutex;
}

std::atomic_ref<morvane_device_region_info *> regions_of(const morvane_device *device) {
    return std::atomic_ref<morvane_device_region_info *>(
        const_cast<morvane_device *>(device)->regions);
}

// Caller holds the lock.
void install(morvane_device *device, morvane_device_region_info *table) {
    morvane_device_region_info *old = regions_of(device).exchange(table, std::memory_order_acq_rel);
    if (old != nullptr && old != table)
        record::of(device).retired_tables.push_back(old);
}

// Frees the tables replaced so far unless a reader may still use one.
// Readers register under the slot lock before they take the table, so one
// that took a replaced table is counted here.
void reclaim_unread(morvane_device *device) {
    std::lock_guard guard(slots::lock());
    const record::DeviceRecord *found = record::find(device);
    if (found != nullptr && found->slot.readers == 0)
        free_retired_tables(device);
}

}  // namespace

morvane_device_region_info *allocate_table(size_t count) {
    return static_cast<morvane_device_region_info *>(
        std::calloc(std::max<size_t>(count, 1), sizeof(morvane_device_region_info)));
}

void free_table(morvane_device_region_info *table) {
    std::free(table);
}

const morvane_device_region_info *current_table(const morvane_device *device) {
    return regions_of(device).load(std::memory_order_acquire);
}

bool replace_device_table(morvane_device *device, morvane_device_region_info *table) {
    if (table == nullptr)
        return false;
    {
        std::lock_guard guard(tables_lock());
        install(device, table);
    }
    reclaim_unread(device);
    return true;
}

void store_device_slot(morvane_device *device, size_t count,
                       const morvane_device_region_info &region,
                       morvane_device_region_info *spare) {
    {
        std::lock_guard guard(tables_lock());
        const morvane_device_region_info *current =
            regions_of(device).load(std::memory_order_acquire);
        if (current != nullptr && count > 0)
            std::memcpy(spare, current, count * sizeof(morvane_device_region_info));
        const size_t slot = region.common.region_number;
        if (slot >= 1 && slot <= count)
            spare[slot - 1] = region;
        install(device, spare);
    }
    reclaim_unread(device);
}

void free_retired_tables(morvane_device *device) {
    std::vector<morvane_device_region_info *> tables;
    {
        std::lock_guard guard(tables_lock());
        if (record::DeviceRecord *found = record::find(device))
            tables.swap(found->retired_tables);
    }
    for (morvane_device_region_info *table : tables) free_table(table);
}

void release_device_tables(morvane_device *device) {
    std::vector<morvane_device_region_info *> tables;
    {
        std::lock_guard guard(tables_lock());
        if (record::DeviceRecord *found = record::find(device))
            tables.swap(found->retired_tables);
        tables.push_back(regions_of(device).exchange(nullptr, std::memory_order_acq_rel));
    }
    for (morvane_device_region_info *table : tables) free_table(table);
}

size_t retired_table_count(const morvane_device *device) {
    std::lock_guard guard(tables_lock());
    const record::DeviceRecord *found = record::find(device);
    return found == nullptr ? 0 : found->retired_tables.size();
}

}  // namespace morvane::regions
