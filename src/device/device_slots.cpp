// The delivery slots of the private device records.
#include "device/device_slots.h"

namespace morvane::slots {

// Allocated and never deleted, so the lock is never destroyed and stays usable during static
// destruction.
std::mutex &lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::condition_variable &reader_ended() {
    static auto *condition = new std::condition_variable;
    return *condition;
}

Slot &slot_locked(const morvane_device *device) {
    return record::of(device).slot;
}

void forget_locked(const morvane_device *device) {
    record::DeviceRecord *found = record::find(device);
    if (found == nullptr)
        return;
    // With readers under way the record is only marked; the last Reader's destructor sees
    // forgotten and calls this again, which then drops it.
    if (found->slot.readers > 0) {
        found->slot.forgotten = true;
        return;
    }
    record::drop(device);
}

}  // namespace morvane::slots
