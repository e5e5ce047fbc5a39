// The driver registry and the start-up and shut-down of the library.
#include <atomic>

#include "base/log.h"
#include "device/driver_extension.h"
#include "device/hotplug_callbacks.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

morvane_list *morvane_driver_list = nullptr;

template <typename Fn>
void for_each_driver(Fn &&fn) {
    if (morvane_driver_list == nullptr)
        return;
    for (morvane_list_item *item = morvane_driver_list->first; item != nullptr; item = item->next)
        fn(static_cast<morvane_device_driver *>(item->ptr));
}

}  // namespace

extern "C" {

void morvane_add_device_driver(morvane_device_driver *driver) {
    MORVANE_FUNCTION_SCOPE();
    if (morvane_driver_list == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Driver list was null loading driver '%s'.",
                    driver->get_name());
        return;
    }
    if (morvane_list_find(morvane_driver_list, driver) != nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Driver was already in driver list '%s'.",
                    driver->get_name());
        return;
    }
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
    return morvane_driver_list;
}

void morvane_init(void) {
    morvane_debug_init("ordavis");
    MORVANE_FUNCTION_SCOPE();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Initalizing Ordavis Native library, version: %s, date: %s",
                morvane_get_ordavis_version(), morvane_get_ordavis_build_date());
    if (morvane_driver_list == nullptr)
        morvane_driver_list = morvane_create_list();
    morvane_add_device_driver(morvane::platform::local_driver());
    morvane_os_init();
    morvane_load_additional_drivers();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Attempting to initialize %u driver(s).",
                static_cast<unsigned>(morvane_get_driver_count()));
    morvane::hotplug::create_list();
    for_each_driver([](morvane_device_driver *driver) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Attempting to initialize driver '%s'.",
                    driver->get_name());
        // A remote-session driver may start on its own thread while its
        // driver_init is still returning (a session connected meanwhile):
        // the result is stored only over the flag as it was before the call.
        std::atomic_ref<uint8_t> flag(driver->initialized);
        uint8_t before = flag.load();
        uint8_t result = 0;
        if (driver->driver_init() != 0) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully initialized '%s' driver.",
                        driver->get_name());
            result = 1;
        } else {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to initialized '%s' driver: %s",
                        driver->get_name(), morvane_get_last_error_internal());
        }
        flag.compare_exchange_strong(before, result);
    });
}

void morvane_destroy(void) {
    {
        MORVANE_FUNCTION_SCOPE();
        for_each_driver([](morvane_device_driver *driver) {
            // Remote-session drivers change their flag from their own threads.
            if (std::atomic_ref<uint8_t>(driver->initialized).load() != 0)
                driver->driver_destroy(driver);
        });
        // Every driver's hot-plug thread has stopped.
        morvane::hotplug::free_list();
        // The open-device list goes under its lock; the lock itself lives on.
        morvane_lock_open_devices();
        morvane_list *open_devices = morvane_get_open_devices();
        if (open_devices != nullptr) {
            morvane_list_free(open_devices);
            morvane_set_open_devices(nullptr);
        }
        morvane_unlock_open_devices();
        for_each_driver([](morvane_device_driver *driver) { driver->shutdown(); });
        morvane_list_free(morvane_driver_list);
        morvane_driver_list = nullptr;
        morvane_os_destroy();
    }
    morvane_debug_destroy();
}

}  // extern "C"
