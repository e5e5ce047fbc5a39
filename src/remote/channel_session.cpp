/*
 * A DispatchGuard counts the slot calls that hold its dispatch, so stop() can clear the pointer,
 * fail the requests and wait for the count to reach zero before the caller destroys the dispatch.
 * The guarded_* calls wrap each remote operation in a Use and return MORVANE_CODE_ERROR without
 * sending when no dispatch is set. write_whole serialises writers on one mutex and loops over
 * short writes. The last two helpers work on the library-wide open-device list and device listing.
 */
#include "remote/channel_session.h"

#include <atomic>

#include "device/hotplug_callbacks.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-list.h"
#include "morvane/morvane-remote-client.h"
#include "remote/dispatch_internal.h"

namespace morvane::remote {

// The pointer is copied under the mutex, and the count is raised only when it is non-null, so the
// destructor decrements exactly when this constructor incremented.
DispatchGuard::Use::Use(DispatchGuard &guard) : guard_(guard) {
    std::lock_guard lock(guard_.mutex_);
    dispatch_ = guard_.dispatch_;
    if (dispatch_ != nullptr)
        ++guard_.users_;
}

DispatchGuard::Use::~Use() {
    if (dispatch_ == nullptr)
        return;
    std::lock_guard lock(guard_.mutex_);
    --guard_.users_;
    // Each leaving call notifies, so stop() rechecks users_ every time.
    guard_.left_.notify_all();
}

void DispatchGuard::start(morvane_serial_dispatch *dispatch) {
    std::lock_guard lock(mutex_);
    dispatch_ = dispatch;
}

morvane_serial_dispatch *DispatchGuard::current() {
    std::lock_guard lock(mutex_);
    return dispatch_;
}

// Holding mutex_ keeps stop() from clearing and handing out the dispatch between the check and the
// call.
void DispatchGuard::fail_requests() {
    std::lock_guard lock(mutex_);
    if (dispatch_ != nullptr)
        enter_channel_failure(dispatch_);
}

// Clearing dispatch_ first makes every new Use get null, and the failure wakes calls blocked in
// requests so that they return and release their Use.
morvane_serial_dispatch *DispatchGuard::stop() {
    std::unique_lock lock(mutex_);
    morvane_serial_dispatch *dispatch = dispatch_;
    dispatch_ = nullptr;
    if (dispatch != nullptr) {
        // Calls still under way fail now and leave.
        enter_channel_failure(dispatch);
        left_.wait(lock, [this] { return users_ == 0; });
    }
    return dispatch;
}

// Example: length 10, write_some takes 4 and then 6, so success comes after two calls. A zero
// length succeeds without calling write_some.
morvane_error_code write_whole(std::mutex &lock, const uint8_t *bytes, uint32_t length,
                               const WriteSome &write_some) {
    std::lock_guard hold(lock);
    while (length > 0) {
        uint32_t written = 0;
        if (!write_some(bytes, length, written) || written == 0)
            return MORVANE_CODE_ERROR;
        // Clamping a count above the remainder keeps length from wrapping below zero.
        if (written > length)
            written = length;
        bytes += written;
        length -= written;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code guarded_list(DispatchGuard &guard, morvane_device_driver *table,
                                morvane_device **devices) {
    DispatchGuard::Use use(guard);
    return use.get() != nullptr ? morvane_remote_list_devices(use.get(), table, devices)
                                : MORVANE_CODE_ERROR;
}

morvane_error_code guarded_device(DispatchGuard &guard, DeviceOperation operation,
                                  morvane_device *device) {
    DispatchGuard::Use use(guard);
    return use.get() != nullptr ? operation(use.get(), device) : MORVANE_CODE_ERROR;
}

morvane_error_code guarded_report(DispatchGuard &guard, ReportOperation operation,
                                  morvane_device *device, uint8_t *buffer, size_t length) {
    DispatchGuard::Use use(guard);
    return use.get() != nullptr ? operation(use.get(), device, buffer, length) : MORVANE_CODE_ERROR;
}

// Only devices whose driver is this table are touched; devices of other drivers stay listed.
void close_driver_devices(morvane_device_driver *table) {
    morvane_lock_open_devices();
    morvane_list *open = morvane_get_open_devices();
    morvane_list_item *item = open != nullptr ? open->first : nullptr;
    while (item != nullptr) {
        // next is read first because removing the current item from the list may free it.
        morvane_list_item *next = item->next;
        auto *device = static_cast<morvane_device *>(item->ptr);
        if (device->driver == table) {
            // The open flag is read atomically because other threads may change it.
            if (std::atomic_ref<uint8_t>(device->open).load() != 0)
                morvane_close_device(device);
            else
                morvane_list_remove_ptr(open, device);
        }
        item = next;
    }
    morvane_unlock_open_devices();
}

void announce_attached_devices() {
    morvane_device *devices = nullptr;
    // When the listing fails, nothing is announced.
    if (morvane_list_devices(&devices) != MORVANE_CODE_SUCCESS)
        return;
    for (morvane_device *device = devices; device != nullptr; device = device->next)
        hotplug::notify(MORVANE_HOTPLUG_ATTACHED, device->path);
    // The list is freed only after every path has been passed to the callbacks.
    morvane_free_device_list(devices);
}

}  // namespace morvane::remote
