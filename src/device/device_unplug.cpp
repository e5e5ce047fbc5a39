// A driver's notice that a pad went away: wake the readers of every open
// record with that path; the reader that wakes up closes the device.
#include <cstring>

#include "base/log.h"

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

}  // extern "C"
