// Library-side state of each device record that the public record layout
// has no room for: how many readers (deliveries and parses) are using the
// record's attachments, whether a close left the region tables for the last
// reader to free, and the button view of the open device. One lock guards
// every slot and the attachment members of every record (`input_callbacks`
// and the button view); it is never held while a callback or a driver runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "morvane/morvane-device.h"

namespace morvane::slots {

struct Slot {
    int readers = 0;                  // deliveries and parses under way
    int waiters = 0;                  // threads waiting for the readers to end
    bool release_pending = false;     // close found readers: the last frees the tables
    bool forgotten = false;           // the record is being freed
    bool buttons_ready = false;       // open attached the region table
    uint8_t region_count = 0;         // display information read by that open
    std::atomic<uint32_t> closes{0};  // closes begun; readers compare it
};

std::mutex &lock();

// Signalled under lock() when a reader of a slot with waiters ends.
std::condition_variable &reader_ended();

// Caller holds lock(). The slot of the record, made on first use; its
// address stays valid until forget_locked.
Slot &slot_locked(const morvane_device *device);

// Caller holds lock(). Drops the slot of a record that is being freed, or
// leaves that to the last reader when readers are under way.
void forget_locked(const morvane_device *device);

}  // namespace morvane::slots
