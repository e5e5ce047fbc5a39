// The side table of per-record library state.
#include "device/device_slots.h"

#include <unordered_map>

namespace morvane::slots {

namespace {

// Built on first use and never destroyed, so readers on threads that outlive
// static destruction still find it.
std::unordered_map<const morvane_device *, Slot> &table() {
    static auto *slots = new std::unordered_map<const morvane_device *, Slot>;
    return *slots;
}

}  // namespace

std::mutex &lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::condition_variable &reader_ended() {
    static auto *condition = new std::condition_variable;
    return *condition;
}

Slot &slot_locked(const morvane_device *device) {
    return table()[device];
}

void forget_locked(const morvane_device *device) {
    auto found = table().find(device);
    if (found == table().end())
        return;
    if (found->second.readers > 0) {
        found->second.forgotten = true;
        return;
    }
    table().erase(found);
}

}  // namespace morvane::slots
