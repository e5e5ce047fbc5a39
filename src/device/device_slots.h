// The delivery slot of each device's private record (device_record.h). One
// lock guards every slot and the attachment members of every record
// (`input_callbacks` and the button view); it is never held while a
// callback or a driver runs.
#pragma once

#include <condition_variable>
#include <mutex>

#include "device/device_record.h"
#include "morvane/morvane-device.h"

namespace morvane::slots {

using Slot = record::Slot;

std::mutex &lock();

// Signalled under lock() when a reader of a slot with waiters ends.
std::condition_variable &reader_ended();

// Caller holds lock(). The slot of the record, made on first use; its
// address stays valid until forget_locked.
Slot &slot_locked(const morvane_device *device);

// Caller holds lock(). Drops the private record of a device that is being
// freed, or leaves that to the last reader when readers are under way.
void forget_locked(const morvane_device *device);

}  // namespace morvane::slots
