// The driver registry: the list of drivers the library works with.
#include <atomic>

#include "base/log.h"
#include "device/hotplug_callbacks.h"
#include "device/registry.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

// Null until create_list and again after free_list; adding a driver and for_each_driver do nothing
// but log or return while it is null.
morvane_list *morvane_driver_list = nullptr;

}  // namespace

namespace morvane::registry {

void create_list() {
    // Creates only when absent, so a repeated start-up keeps the drivers already registered.
    if (morvane_driver_list == nullptr)
        morvane_driver_list = morvane_create_list();
}

void free_list() {
    morvane_list_free(morvane_driver_list);
    // Reset so a later create_list builds a new list instead of keeping the freed one.
    morvane_driver_list = nullptr;
}

void for_each_driver(void (*fn)(morvane_device_driver *driver)) {
    if (morvane_driver_list == nullptr)
        return;
    for (morvane_list_item *item = morvane_driver_list->first; item != nullptr; item = item->next)
        fn(static_cast<morvane_device_driver *>(item->ptr));
}

}  // namespace morvane::registry

extern "C" {

void morvane_add_device_driver(morvane_device_driver *driver) {
    MORVANE_FUNCTION_SCOPE();
    if (morvane_driver_list == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Driver list was null loading driver '%s'.",
                    driver->get_name());
        return;
    }
    // A driver already present is neither added twice nor has its callbacks set again.
    if (morvane_list_find(morvane_driver_list, driver) != nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Driver was already in driver list '%s'.",
                    driver->get_name());
        return;
    }
    // The callback slots are set before the driver joins the list, so every listed driver reaches
    // the library's logging, error, input and hotplug functions.
    driver->debug = morvane_debug_report_message;
    driver->report_error = morvane_report_error_internal;
    driver->input_report = morvane_get_driver_input_report;
    driver->get_hotplug_callbacks = morvane_get_device_callbacks;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Adding driver to driver list: '%s'.",
                driver->get_name());
    morvane_list_add(morvane_driver_list, driver);
}

void morvane_remove_device_driver(morvane_device_driver *driver) {
    MORVANE_FUNCTION_SCOPE();
    morvane_list_remove_ptr(morvane_driver_list, driver);
}

size_t morvane_get_driver_count(void) {
    return morvane_list_count(morvane_driver_list);
}

morvane_list *morvane_get_drivers(void) {
    // Hands out the registry's own list, which free_list frees.
    return morvane_driver_list;
}

}  // extern "C"
