// Releasing everything the library attached to a record before its driver
// frees it.
#include <cstdlib>

#include "device/device_attachments.h"
#include "device/device_record.h"
#include "device/device_slots.h"
#include "device/input_delivery.h"
#include "device/read_loop.h"
#include "device/region_table.h"
#include "morvane/morvane-identity.h"

namespace morvane {

void release_record(morvane_device *device) {
    if (device == nullptr)
        return;
    read_loop::forget(device);
    // Readers on other threads end first; a reader on this thread (an input
    // callback freeing its own record) keeps the private record until it
    // ends.
    const int own_readers = delivery::Reader::on_this_thread(device);
    morvane_list *callbacks = nullptr;
    {
        std::unique_lock guard(slots::lock());
        if (record::DeviceRecord *found = record::find(device)) {
            slots::Slot &slot = found->slot;
            ++slot.waiters;
            slots::reader_ended().wait(guard, [&] { return slot.readers <= own_readers; });
            --slot.waiters;
            slot.release_pending = false;
            slot.buttons_ready = false;
        }
        callbacks = device->input_callbacks;
        device->input_callbacks = nullptr;
        regions::release_device_tables(device);
    }
    morvane_list_free(callbacks);
    if (device->uuid != nullptr)
        morvane_free_device_uuid(device->uuid);
    device->uuid = nullptr;
    record::take_driver_state(device).reset();
    std::lock_guard guard(slots::lock());
    slots::forget_locked(device);
}

void free_listed_record(morvane_device *device) {
    if (device == nullptr)
        return;
    std::free(device->path);
    std::free(device->model);
    std::free(device->manufacturer);
    std::free(device);
}

}  // namespace morvane
