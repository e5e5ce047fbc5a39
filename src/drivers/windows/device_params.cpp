#include "drivers/windows/device_params.h"

#if !defined(_WIN32)
#include <mutex>
#include <unordered_map>

namespace morvane::windows {
namespace {

std::mutex &table_mutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<const morvane_device *, DeviceParams> &table() {
    static auto *entries = new std::unordered_map<const morvane_device *, DeviceParams>;
    return *entries;
}

}  // namespace

// Entries are nodes: a reference stays valid while others are added.
DeviceParams &params(morvane_device *device) {
    std::lock_guard lock(table_mutex());
    return table()[device];
}

void forget_params(morvane_device *device) {
    std::lock_guard lock(table_mutex());
    table().erase(device);
}

}  // namespace morvane::windows
#endif
