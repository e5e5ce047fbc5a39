// Raw report wrappers: every codec goes through these to the driver.
#include "device/feature_access.h"

#include "base/log.h"
#include "device/device_open_flag.h"
#include "morvane/morvane-driver.h"

namespace {

// A closed record's old descriptor number may already belong to another
// file, so nothing is sent to a device that is not open.
bool open_for_requests(morvane_device *device) {
    if (device != nullptr && morvane::device_is_open(device))
        return true;
    MORVANE_REPORT_ERROR("Device doesn't appear to be open.");
    return false;
}

}  // namespace

extern "C" {

morvane_error_code morvane_hid_set_output_report(morvane_device *device, uint8_t *buffer,
                                                 size_t length) {
    MORVANE_FUNCTION_SCOPE();
    if (!open_for_requests(device))
        return MORVANE_CODE_ERROR;
    return device->driver->set_output_report(device, buffer, length);
}

morvane_error_code morvane_hid_set_feature_report(morvane_device *device, uint8_t *buffer,
                                                  size_t length) {
    MORVANE_FUNCTION_SCOPE();
    if (!open_for_requests(device))
        return MORVANE_CODE_ERROR;
    return device->driver->set_feature_report(device, buffer, length);
}

morvane_error_code morvane_hid_get_feature_report(morvane_device *device, uint8_t *buffer,
                                                  size_t length) {
    MORVANE_FUNCTION_SCOPE();
    if (!open_for_requests(device))
        return MORVANE_CODE_ERROR;
    return device->driver->get_feature_report(device, buffer, length);
}

}  // extern "C"
