// The `open` flag of a record is read by reading threads while another
// thread may close the device, so every access of the library goes through
// these atomic views of the plain member.
#pragma once

#include <atomic>
#include <cstdint>

#include "morvane/morvane-device.h"

namespace morvane {

inline bool device_is_open(const morvane_device *device) {
    auto &flag = const_cast<uint8_t &>(device->open);
    return std::atomic_ref<uint8_t>(flag).load(std::memory_order_acquire) != 0;
}

inline void set_device_open(morvane_device *device, bool open) {
    std::atomic_ref<uint8_t>(device->open).store(open ? 1 : 0, std::memory_order_release);
}

}  // namespace morvane
