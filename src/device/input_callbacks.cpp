// Registration of the input callbacks of an open device.
#include "base/log.h"
#include "device/device_attachments.h"
#include "morvane/morvane-driver.h"

extern "C" {

// A record that is not open has no list: the callback is refused with a
// warning instead of being dropped silently.
void morvane_register_input_callback(morvane_device *device, morvane_input_callback callback) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr || callback == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_register_input_callback was null.");
        return;
    }
    if (!morvane::attachments::add_callback(device, callback)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Unable to add input callback, the device is not open.");
        MORVANE_REPORT_ERROR("Device doesn't appear to be open.");
        return;
    }
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully added input callback to list.");
}

void morvane_unregister_input_callback(morvane_device *device, morvane_input_callback callback) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Callbacks list is empty, nothing to remove.");
        return;
    }
    switch (morvane::attachments::remove_callback(device, callback)) {
        case morvane::attachments::Removal::kRemoved:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Successfully removed callback.");
            break;
        case morvane::attachments::Removal::kNothingListed:
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Callbacks list is empty, nothing to remove.");
            break;
        case morvane::attachments::Removal::kNotListed:
            break;
    }
}

}  // extern "C"
