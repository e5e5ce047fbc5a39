// The library-wide list of hot-plug callbacks and its lock.
#include "device/hotplug_callbacks.h"

#include <mutex>
#include <utility>
#include <vector>

#include "base/log.h"

namespace {

morvane_list *morvane_device_callbacks = nullptr;

std::mutex &callbacks_lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

void *as_item(morvane_hotplug_callback callback) {
    return reinterpret_cast<void *>(callback);
}

}  // namespace

namespace morvane::hotplug {

void notify(morvane_hotplug_type type, const char *path) {
    std::vector<morvane_hotplug_callback> snapshot;
    {
        std::lock_guard guard(callbacks_lock());
        if (morvane_device_callbacks == nullptr)
            return;
        for (morvane_list_item *item = morvane_device_callbacks->first; item != nullptr;
             item = item->next)
            snapshot.push_back(reinterpret_cast<morvane_hotplug_callback>(item->ptr));
    }
    for (morvane_hotplug_callback callback : snapshot) callback(type, path);
}

bool has_callbacks() {
    std::lock_guard guard(callbacks_lock());
    return morvane_device_callbacks != nullptr && morvane_device_callbacks->first != nullptr;
}

void create_list() {
    morvane_list *list = morvane_create_list();
    {
        std::lock_guard guard(callbacks_lock());
        if (morvane_device_callbacks == nullptr)
            std::swap(morvane_device_callbacks, list);
    }
    morvane_list_free(list);
}

void free_list() {
    morvane_list *list = nullptr;
    {
        std::lock_guard guard(callbacks_lock());
        std::swap(morvane_device_callbacks, list);
    }
    morvane_list_free(list);
}

}  // namespace morvane::hotplug

extern "C" {

morvane_list *morvane_get_device_callbacks(void) {
    std::lock_guard guard(callbacks_lock());
    return morvane_device_callbacks;
}

void morvane_set_device_callbacks(morvane_list *list) {
    std::lock_guard guard(callbacks_lock());
    morvane_device_callbacks = list;
}

void morvane_register_hotplug_callback(morvane_hotplug_callback callback) {
    MORVANE_FUNCTION_SCOPE();
    if (callback == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_register_hotplug_callback was null.");
        return;
    }
    {
        std::lock_guard guard(callbacks_lock());
        morvane_list_add(morvane_device_callbacks, as_item(callback));
    }
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully added hotplug callback to list.");
}

void morvane_unregister_hotplug_callback(morvane_hotplug_callback callback) {
    MORVANE_FUNCTION_SCOPE();
    bool removed = false;
    bool empty = false;
    {
        std::lock_guard guard(callbacks_lock());
        empty = morvane_device_callbacks == nullptr || morvane_device_callbacks->first == nullptr;
        if (!empty)
            removed = morvane_list_remove_ptr(morvane_device_callbacks, as_item(callback));
    }
    if (empty)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Callbacks list is empty, nothing to remove.");
    else if (removed)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully removed callback.");
}

}  // extern "C"
