// Changes of a record's attachments, made under the slot lock.
#include "device/device_attachments.h"

#include "device/device_open_flag.h"
#include "device/device_slots.h"
#include "device/input_delivery.h"
#include "device/region_table.h"
#include "morvane/morvane-identity.h"

namespace morvane::attachments {

namespace {

using Guard = std::lock_guard<std::mutex>;

}  // namespace

bool begin_open(morvane_device *device) {
    morvane_list *callbacks = morvane_create_list();
    Guard guard(slots::lock());
    slots::Slot &slot = slots::slot_locked(device);
    // A release left to readers of the previous opening is dropped: the
    // table those readers use is retired when this opening installs its
    // own, and freed at the next close.
    slot.release_pending = false;
    device->button_down = 0;
    device->last_button = 0;
    device->input_callbacks = callbacks;
    return callbacks != nullptr;
}

void attach_regions(morvane_device *device, morvane_device_region_info *table) {
    if (table == nullptr)
        return;
    Guard guard(slots::lock());
    regions::replace_device_table(device, table);
    slots::Slot &slot = slots::slot_locked(device);
    slot.region_count = device->display_info.region_count;
    slot.buttons_ready = true;
}

bool begin_close(morvane_device *device) {
    Guard guard(slots::lock());
    if (!device_is_open(device))
        return false;
    set_device_open(device, false);
    slots::slot_locked(device).closes.fetch_add(1, std::memory_order_release);
    return true;
}

void release(morvane_device *device) {
    morvane_list *callbacks = nullptr;
    {
        Guard guard(slots::lock());
        slots::Slot &slot = slots::slot_locked(device);
        callbacks = device->input_callbacks;
        device->input_callbacks = nullptr;
        slot.buttons_ready = false;
        slot.closes.fetch_add(1, std::memory_order_release);
        if (slot.readers > 0)
            slot.release_pending = true;
        else
            regions::release_device_tables(device);
    }
    // Readers copied the list; nobody walks it any more.
    morvane_list_free(callbacks);
    morvane_free_device_uuid(device->uuid);
    device->uuid = nullptr;
}

bool add_callback(morvane_device *device, morvane_input_callback callback) {
    Guard guard(slots::lock());
    if (device->input_callbacks == nullptr)
        return false;
    return morvane_list_add(device->input_callbacks, reinterpret_cast<void *>(callback)) != nullptr;
}

Removal remove_callback(morvane_device *device, morvane_input_callback callback) {
    Guard guard(slots::lock());
    morvane_list *list = device->input_callbacks;
    if (list == nullptr || list->first == nullptr)
        return Removal::kNothingListed;
    return morvane_list_remove_ptr(list, reinterpret_cast<void *>(callback)) != 0
               ? Removal::kRemoved
               : Removal::kNotListed;
}

}  // namespace morvane::attachments
