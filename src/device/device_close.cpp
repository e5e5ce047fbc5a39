// Closing a pad: readers are told, the attachments are released (or left
// to a delivery still under way), the driver closes, and the record leaves
// the open-device list.
#include "base/log.h"
#include "device/device_attachments.h"
#include "morvane/morvane-driver.h"

extern "C" {

morvane_error_code morvane_close_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_close_device was null.");
        return MORVANE_CODE_ERROR;
    }
    if (!morvane::attachments::begin_close(device)) {
        MORVANE_REPORT_ERROR("Device is already closed.");
        return MORVANE_CODE_ERROR;
    }
    morvane_device_notify_close(device);
    morvane::attachments::release(device);
    const int result = static_cast<int>(device->driver->close_device(device));
    morvane_lock_open_devices();
    morvane_list_remove_ptr(morvane_get_open_devices(), device);
    morvane_unlock_open_devices();
    // Only exactly 1 is success, whatever else a driver module answers.
    return result == MORVANE_CODE_SUCCESS ? MORVANE_CODE_SUCCESS : MORVANE_CODE_ERROR;
}

}  // extern "C"
