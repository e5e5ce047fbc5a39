// Linux bodies of the platform hooks that the library life cycle calls.
#include <atomic>

#include "base/log.h"
#include "drivers/linux/node_session.h"
#include "drivers/linux/real_driver.h"

extern "C" {

void morvane_os_init(void) {
    MORVANE_FUNCTION_SCOPE();
}

void morvane_os_destroy(void) {}

void morvane_load_additional_drivers(void) {}

// Wakes a read blocked on the device at once instead of at its time-out.
// The woken reader closes the device when nobody has done so yet (an unplug
// notice); a read-until-done loop of the record does not start another read.
void morvane_device_notify_close(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    morvane::real::stop_read_loop(device);
    if (device->driver != &morvane_real_driver)
        return;
    std::atomic_ref<uint8_t>(device->parameters.interrupted).store(1);
    morvane::real::wake_session(device);
}

}  // extern "C"
