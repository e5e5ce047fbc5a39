// The device's copy of the legacy region table (`regions` of
// morvane_device). Input parsing looks regions up in it on the read thread
// while commands replace it on the caller's thread, so a replaced table is
// retired and freed as soon as no reader (input_delivery.h) can still use
// it: at once when none is under way, else when the last one ends. While
// the device is open
// the pointer is never null (a region count of 0 gives an empty, non-null
// table), and a failed re-read keeps the old table.
#pragma once

#include <cstddef>

#include "morvane/morvane-device.h"

namespace morvane::regions {

// A zero-filled table of `count` records (never null for a count of 0),
// freed with free_table (or morvane_free_regions). Null when memory runs
// out.
morvane_device_region_info *allocate_table(size_t count);
void free_table(morvane_device_region_info *table);

// The table input parsing should look regions up in.
const morvane_device_region_info *current_table(const morvane_device *device);

// Makes `table` the device's table and retires the previous one. A null
// `table` changes nothing and returns false. The caller holds no slot lock.
bool replace_device_table(morvane_device *device, morvane_device_region_info *table);

// Installs a copy of the device's table (`count` records) with slot
// `region.common.region_number` replaced by `region`. `spare` is a table of
// `count` records allocated beforehand, so nothing can fail once the pad
// has taken the region; it becomes the device's table.
void store_device_slot(morvane_device *device, size_t count,
                       const morvane_device_region_info &region, morvane_device_region_info *spare);

// Caller holds the slot lock and has found no reader of the record: frees
// its retired tables.
void free_retired_tables(morvane_device *device);

// Frees the current and every retired table of the device and leaves
// `regions` null. Called when the device is closed or freed.
void release_device_tables(morvane_device *device);

// Retired tables waiting for their readers to end (for tests).
size_t retired_table_count(const morvane_device *device);

}  // namespace morvane::regions
