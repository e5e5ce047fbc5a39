// A driver's notice that a pad went away: wake the readers of every open
// record with that path; the reader that wakes up closes the device. The
// same wake-up ends a blocked read when a record is closed.
#include <cstring>

#include "base/log.h"
#include "device/driver_extension.h"
#include "device/read_loop.h"
#include "morvane/morvane-driver.h"

extern "C" {

void morvane_handle_device_unplug(const char *path) {
    MORVANE_FUNCTION_SCOPE();
    if (path == nullptr)
        return;
    morvane_lock_open_devices();
    if (morvane_list *open_devices = morvane_get_open_devices()) {
        for (morvane_list_item *item = open_devices->first; item != nullptr; item = item->next) {
            auto *device = static_cast<morvane_device *>(item->ptr);
            if (device->path != nullptr && std::strcmp(device->path, path) == 0)
                morvane_device_notify_close(device);
        }
    }
    morvane_unlock_open_devices();
}

// Wakes a read blocked on the device at once instead of at its time-out.
// The woken reader closes the device when nobody has done so yet (an unplug
// notice); a read-until-done loop of the record does not start another read.
void morvane_device_notify_close(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return;
    morvane::read_loop::stop(device);
    const morvane::DriverExtension *extension = morvane::driver_extension(device->driver);
    if (extension != nullptr && extension->wake_blocked_read != nullptr)
        extension->wake_blocked_read(device);
}

}  // extern "C"
