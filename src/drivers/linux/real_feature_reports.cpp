// Feature reports through the hidraw ioctls, checked against the report ids
// that the pad's report descriptor declares.
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "drivers/linux/node_session.h"
#include "drivers/linux/real_driver.h"

namespace {

// The direction picks only the ioctl request and the error text; the checks and the node use are
// the same for both.
enum class Direction { Send, Get };

// Everything that must hold before a request may reach the pad.
bool request_is_sound(morvane_device *device, const uint8_t *buffer, size_t length) {
    // The first byte is read as the report id below, so an empty buffer has no id to check.
    if (buffer == nullptr || length == 0) {
        MORVANE_REPORT_ERROR("HID report buffer was null or empty.\n");
        return false;
    }
    // The request number holds the length in 14 bits, so 16384 bytes is already too many.
    if (length > morvane::real::kMaxFeatureLength) {
        MORVANE_REPORT_ERROR(
            "HID report of %zu bytes is longer than the %zu bytes a request can "
            "carry.\n",
            length, morvane::real::kMaxFeatureLength);
        return false;
    }
    // The map is the one fill_hid_report_map built from the report descriptor. An id the
    // descriptor never declared is refused before the node is touched; the bound test keeps the
    // map index in range.
    const uint8_t id = buffer[0];
    if (id >= MORVANE_HID_REPORT_MAP_SIZE || device->parameters.hid_report_map[id] == 0) {
        MORVANE_REPORT_ERROR("Report id %u isn't supported by this device.\n",
                             static_cast<unsigned>(id));
        return false;
    }
    return true;
}

// The checks run before a NodeUse is taken. Holding the use keeps end_session from handing the
// descriptor back for closing while the ioctl runs.
morvane_error_code feature_request(morvane_device *device, uint8_t *buffer, size_t length,
                                   Direction direction) {
    if (!request_is_sound(device, buffer, length))
        return MORVANE_CODE_ERROR;
    morvane::real::NodeUse use(device);
    // An empty use means the record has no session or its session is ending.
    if (!use) {
        MORVANE_REPORT_ERROR("Device is not open.\n");
        return MORVANE_CODE_ERROR;
    }
    // Both requests carry the length. For a get, the buffer is filled in place and its first byte
    // still names the report.
    const unsigned long request =
        direction == Direction::Send ? HIDIOCSFEATURE(length) : HIDIOCGFEATURE(length);
    // Only a negative result counts as failure, so a get that returns fewer bytes than asked still
    // succeeds.
    if (ioctl(use.node_fd(), request, buffer) < 0) {
        const int error = errno;
        if (direction == Direction::Send)
            MORVANE_REPORT_ERROR("Problem sending HID report %hhu (%i): %s\n", buffer[0], error,
                                 strerror(error));
        else
            MORVANE_REPORT_ERROR("Problem getting HID report %hhu (%i): %s\n", buffer[0], error,
                                 strerror(error));
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

}  // namespace

extern "C" {

morvane_error_code morvane_real_hid_set_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length) {
    MORVANE_FUNCTION_SCOPE();
    return feature_request(device, buffer, length, Direction::Send);
}

morvane_error_code morvane_real_hid_get_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length) {
    MORVANE_FUNCTION_SCOPE();
    return feature_request(device, buffer, length, Direction::Get);
}

// Output reports are not sent by this driver.
morvane_error_code morvane_real_hid_set_output_report(morvane_device *, uint8_t *, size_t) {
    MORVANE_FUNCTION_SCOPE();
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
