// One private record per device: what the library attaches to a public
// `morvane_device` that the record's fixed layout has no room for. It is
// made on the record's first use by the library and released, with
// everything it holds, by release_record (which every driver's
// free_device calls, and the freeing of a device list before it).
//
// Each part keeps the lock it always had (see the lock order in
// morvane/morvane-driver.h); the table of records has its own lock, taken
// last and held only to find, make or drop a record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/callback_calls.h"
#include "morvane/morvane-device.h"

namespace morvane::record {

struct ReadLoop;  // read_until_done.cpp

// The delivery slot: how many readers (deliveries and parses) are using the
// record's attachments, whether a close left the region tables for the
// last reader to free, and the button view of the open device. Guarded by
// slots::lock().
struct Slot {
    int readers = 0;                  // deliveries and parses under way
    int waiters = 0;                  // threads waiting for the readers to end
    bool release_pending = false;     // close found readers: the last frees the tables
    bool forgotten = false;           // the record is being freed
    bool buttons_ready = false;       // open attached the region table
    bool opening = false;             // an open is under way
    uint8_t region_count = 0;         // display information read by that open
    std::atomic<uint32_t> closes{0};  // closes begun; readers compare it
    callbacks::CallsUnderWay calls;   // input callbacks being called
};

struct DeviceRecord {
    Slot slot;
    // Region tables replaced while a delivery may still read them
    // (device/region_table.h).
    std::vector<morvane_device_region_info *> retired_tables;
    // The read-until-done loop of the record, and a loop that read_done
    // detached because it ran on the loop's own thread (read_until_done).
    std::shared_ptr<ReadLoop> read_loop;
    std::shared_ptr<ReadLoop> detached_read_loop;
    // The driver's own state of this record, if it keeps any here.
    std::shared_ptr<void> driver_state;
};

// The record of `device`, made on first use. Its address stays valid until
// the record is dropped.
DeviceRecord &of(const morvane_device *device);

// The record of `device`, or null when it has none.
DeviceRecord *find(const morvane_device *device);

// Drops the record of `device` (nothing when it has none).
void drop(const morvane_device *device);

// The driver's state of `device`: set (replacing and returning the one
// before), read (a shared copy, so a use outlives a concurrent take) and
// taken out.
std::shared_ptr<void> set_driver_state(morvane_device *device, std::shared_ptr<void> state);
std::shared_ptr<void> driver_state(const morvane_device *device);
std::shared_ptr<void> take_driver_state(morvane_device *device);

}  // namespace morvane::record

namespace morvane {

// Releases everything the library attached to `device`: ends its
// read-until-done thread, waits for readers on other threads, frees the
// region tables, the identifier and the input-callback list, drops the
// driver's state and the private record. The public record itself and
// what the driver allocated (path, model, manufacturer, driver_defined)
// stay for the driver's free_device to free. Calling it again is harmless.
void release_record(morvane_device *device);

// Frees what a driver allocated for a record it listed: the path, model and
// manufacturer texts (malloc'd) and the record itself (calloc'd). A
// driver's free_device calls it after release_record; a record that never
// reached the library needs only this. Null is ignored.
void free_listed_record(morvane_device *device);

}  // namespace morvane
