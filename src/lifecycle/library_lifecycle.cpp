// The start-up and shut-down of the library: the debug log, the driver
// list with the local driver, the platform hooks and driver modules, and
// every driver's start and stop.
#include <atomic>

#include "base/log.h"
#include "device/hotplug_callbacks.h"
#include "device/registry.h"
#include "drivers/local_driver.h"
#include "morvane/morvane-device.h"

extern "C" {

void morvane_init(void) {
    morvane_debug_init("ordavis");
    MORVANE_FUNCTION_SCOPE();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Initalizing Ordavis Native library, version: %s, date: %s",
                morvane_get_ordavis_version(), morvane_get_ordavis_build_date());
    morvane::registry::create_list();
    morvane_add_device_driver(morvane::platform::local_driver());
    morvane_os_init();
    morvane_load_additional_drivers();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Attempting to initialize %u driver(s).",
                static_cast<unsigned>(morvane_get_driver_count()));
    morvane::hotplug::create_list();
    morvane::registry::for_each_driver([](morvane_device_driver *driver) {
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
        morvane::registry::for_each_driver([](morvane_device_driver *driver) {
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
        morvane::registry::for_each_driver(
            [](morvane_device_driver *driver) { driver->shutdown(); });
        morvane::registry::free_list();
        morvane_os_destroy();
    }
    morvane_debug_destroy();
}

}  // extern "C"
