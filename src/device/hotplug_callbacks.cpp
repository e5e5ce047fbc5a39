// The library-wide list of hot-plug callbacks and its lock.
#include "device/hotplug_callbacks.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log.h"
#include "device/callback_calls.h"
#include "morvane/morvane-driver.h"

namespace {

// Null before create_list and after free_list; every read and write of it takes callbacks_lock().
morvane_list *morvane_device_callbacks = nullptr;

std::mutex &callbacks_lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Guarded by callbacks_lock(); signalled when a call ends.
morvane::callbacks::CallsUnderWay &calls_under_way() {
    static auto *calls = new morvane::callbacks::CallsUnderWay;
    return *calls;
}

// Notified by end_call so that an unregistration waiting on another thread can check again whether
// its callback is still being called.
std::condition_variable &call_ended() {
    static auto *condition = new std::condition_variable;
    return *condition;
}

// Marks the call under way when the callback is still registered.
bool begin_call(morvane_hotplug_callback callback) {
    // Checking registration and marking the call in one locked step means an unregistration either
    // removes the callback first, so it is skipped, or finds the call marked and waits for it.
    std::lock_guard guard(callbacks_lock());
    // Callbacks are kept in the list as function pointers cast to void *, and that same value
    // identifies them in lookups and in the calls under way.
    void *item = reinterpret_cast<void *>(callback);
    if (morvane_device_callbacks == nullptr ||
        morvane_list_find(morvane_device_callbacks, item) == nullptr)
        return false;
    calls_under_way().begin(item);
    return true;
}

void end_call(morvane_hotplug_callback callback) {
    std::lock_guard guard(callbacks_lock());
    calls_under_way().end(reinterpret_cast<void *>(callback));
    // notify_all, since several unregistrations of different callbacks may wait on this one
    // condition.
    call_ended().notify_all();
}

void *as_item(morvane_hotplug_callback callback) {
    return reinterpret_cast<void *>(callback);
}

}  // namespace

namespace morvane::hotplug {

void notify(morvane_hotplug_type type, const char *path) {
    // Copying the pointers lets the callbacks run without the lock, so a callback can register or
    // unregister without locking the non-recursive mutex a second time.
    std::vector<morvane_hotplug_callback> snapshot;
    {
        std::lock_guard guard(callbacks_lock());
        if (morvane_device_callbacks == nullptr)
            return;
        for (morvane_list_item *item = morvane_device_callbacks->first; item != nullptr;
             item = item->next)
            snapshot.push_back(reinterpret_cast<morvane_hotplug_callback>(item->ptr));
    }
    // A callback unregistered since the snapshot (or with the list gone)
    // is skipped.
    for (morvane_hotplug_callback callback : snapshot) {
        if (!begin_call(callback))
            continue;
        // Runs without callbacks_lock held; the call stays marked until end_call, so an
        // unregistration of this callback on another thread waits until it returns.
        callback(type, path);
        end_call(callback);
    }
}

bool has_callbacks() {
    std::lock_guard guard(callbacks_lock());
    return morvane_device_callbacks != nullptr && morvane_device_callbacks->first != nullptr;
}

// The new list is made outside the lock and installed only when none exists; otherwise the swap is
// skipped and the list made here is passed to morvane_list_free.
void create_list() {
    morvane_list *list = morvane_create_list();
    {
        std::lock_guard guard(callbacks_lock());
        if (morvane_device_callbacks == nullptr)
            std::swap(morvane_device_callbacks, list);
    }
    morvane_list_free(list);
}

// Unpublished under the lock and freed outside it, so code that takes the lock afterwards sees
// null instead of the freed list.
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

// Only replaces the published pointer; the list it held before is not freed here.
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
        // A unique_lock, because the wait for calls on other threads is handed this guard and
        // call_ended().
        std::unique_lock guard(callbacks_lock());
        empty = morvane_device_callbacks == nullptr || morvane_device_callbacks->first == nullptr;
        if (!empty)
            removed = morvane_list_remove_ptr(morvane_device_callbacks, as_item(callback));
        // Once this returns, the callback is not called again.
        if (removed)
            morvane::callbacks::wait_for_calls_elsewhere(guard, call_ended(), calls_under_way(),
                                                         as_item(callback));
    }
    // The logs run after the lock is released; a callback not in a non-empty list logs nothing.
    if (empty)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Callbacks list is empty, nothing to remove.");
    else if (removed)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully removed callback.");
}

}  // extern "C"
