// The registered driver extensions.
#include "device/driver_extension.h"

#include <mutex>
#include <utility>
#include <vector>

namespace morvane {

namespace {

using Entry = std::pair<const morvane_device_driver *, const DriverExtension *>;

struct Extensions {
    std::mutex lock;
    std::vector<Entry> entries;
};

Extensions &extensions() {
    static auto *instance = new Extensions;  // outlives every static destructor
    return *instance;
}

}  // namespace

// Any earlier entry for the driver is erased first, so each driver has at most one entry and a
// null extension leaves none.
void set_driver_extension(const morvane_device_driver *driver, const DriverExtension *extension) {
    std::lock_guard guard(extensions().lock);
    auto &entries = extensions().entries;
    std::erase_if(entries, [&](const Entry &entry) { return entry.first == driver; });
    if (extension != nullptr)
        entries.emplace_back(driver, extension);
}

// The entry holds only the pointer, and the lock is released before the caller uses it, so a
// registered extension has to outlive its registration.
const DriverExtension *driver_extension(const morvane_device_driver *driver) {
    std::lock_guard guard(extensions().lock);
    for (const Entry &entry : extensions().entries)
        if (entry.first == driver)
            return entry.second;
    return nullptr;
}

}  // namespace morvane
