// Opens a record as morvane_open_device does, without the identity reads
// of a pad: the devices these tests open (fakes, wine's virtual mouse)
// answer no pad reports.
#pragma once

#include "device/device_attachments.h"
#include "device/device_open_flag.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane::windows::testing {

inline bool open_without_identity(morvane_device *device) {
    if (device->driver->open_device(device) != MORVANE_CODE_SUCCESS)
        return false;
    set_device_open(device, true);
    attachments::begin_open(device);
    morvane_lock_open_devices();
    if (morvane_get_open_devices() == nullptr)
        morvane_set_open_devices(morvane_create_list());
    morvane_list_add(morvane_get_open_devices(), device);
    morvane_unlock_open_devices();
    return true;
}

}  // namespace morvane::windows::testing
