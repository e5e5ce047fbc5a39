// Listing the pads of every started driver, counting and freeing the chain.
#include "base/log.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/device_use.h"
#include "morvane/morvane-driver.h"

namespace {

void append_chain(morvane_device **tail_link, morvane_device *chain) {
    while (*tail_link != nullptr) tail_link = &(*tail_link)->next;
    *tail_link = chain;
}

// A record still open is closed first, and its read-until-done thread is
// ended also when the record was closed already (the thread may still be
// inside a read), so no reader is left running on a record that is about to
// go, whichever driver listed it.
void close_before_free(morvane_device *device) {
    morvane_device_read_done(device);
    if (morvane::device_is_open(device))
        morvane_close_device(device);
}

}  // namespace

extern "C" {

// Without a driver registry (before morvane_init, after morvane_destroy)
// there is nothing to ask and the chain is empty.
morvane_error_code morvane_list_devices(morvane_device **devices) {
    MORVANE_FUNCTION_SCOPE();
    if (devices == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_list_devices was null.");
        return MORVANE_CODE_ERROR;
    }
    morvane_device *result = nullptr;
    if (morvane_list *drivers = morvane_get_drivers()) {
        for (morvane_list_item *item = drivers->first; item != nullptr; item = item->next) {
            auto *driver = static_cast<morvane_device_driver *>(item->ptr);
            if (!driver->initialized)
                continue;
            morvane_device *chain = nullptr;
            if (driver->list_devices(driver, &chain) == MORVANE_CODE_SUCCESS && chain != nullptr)
                append_chain(&result, chain);
        }
    }
    *devices = result;
    return MORVANE_CODE_SUCCESS;
}

void morvane_free_device_list(morvane_device *devices) {
    MORVANE_FUNCTION_SCOPE();
    morvane_device *device = devices;
    while (device != nullptr) {
        close_before_free(device);
        morvane_lock_open_devices();
        morvane_list_remove_ptr(morvane_get_open_devices(), device);
        morvane_unlock_open_devices();
        morvane_device *next = device->next;
        morvane::device_use::free_record(device);
        device = next;
    }
}

uint32_t morvane_count_device_list(morvane_device *devices) {
    MORVANE_FUNCTION_SCOPE();
    uint32_t count = 0;
    for (morvane_device *device = devices; device != nullptr; device = device->next) ++count;
    return count;
}

}  // extern "C"
