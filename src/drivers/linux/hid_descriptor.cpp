// The report map of a hidraw node: which report ids its report descriptor
// declares, so that feature requests for other ids never reach the pad.
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "drivers/linux/real_driver.h"

namespace {

// Short-item prefix: bits 0-1 size code, bits 2-3 type, bits 4-7 tag.
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kTagReportId = 8;

// A long item: the prefix, its data size, its tag, then the data.
constexpr uint8_t kLongItemPrefix = 0xFE;

// Length of the item that starts at `offset`, prefix included. A long item
// carries its own size; when that size byte lies past the end, the item
// takes the rest of the descriptor.
size_t item_length(const uint8_t *descriptor, size_t length, size_t offset) {
    const uint8_t prefix = descriptor[offset];
    if (prefix == kLongItemPrefix)
        return offset + 1 < length ? 3 + size_t{descriptor[offset + 1]} : length - offset;
    const uint8_t code = prefix & 0x03;
    return 1 + (code == 3 ? 4 : code);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

extern "C" {

int morvane_hex_to_decimal(const char *text) {
    MORVANE_FUNCTION_SCOPE();
    if (text == nullptr)
        return -1;
    int value = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        const int digit = hex_digit(*c);
        if (digit < 0 || value > (INT_MAX - digit) / 16)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void parse_hid_descriptor(const uint8_t *descriptor, size_t length, uint8_t *map) {
    MORVANE_FUNCTION_SCOPE();
    std::memset(map, 0, MORVANE_HID_REPORT_MAP_SIZE);
    if (descriptor == nullptr)
        return;
    for (size_t offset = 0; offset < length; offset += item_length(descriptor, length, offset)) {
        const uint8_t prefix = descriptor[offset];
        if (prefix == kLongItemPrefix)
            continue;
        const uint8_t type = (prefix >> 2) & 0x03;
        const uint8_t tag = prefix >> 4;
        // The id is the byte after the prefix whatever the size code says,
        // but only when that byte is still part of the descriptor.
        if (type != kTypeGlobal || tag != kTagReportId || offset + 1 >= length)
            continue;
        const uint8_t id = descriptor[offset + 1];
        if (id < MORVANE_HID_REPORT_MAP_SIZE)
            map[id] = 1;
    }
}

morvane_error_code fill_hid_report_map(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    uint8_t *map = device->parameters.hid_report_map;
    std::memset(map, 0, MORVANE_HID_REPORT_MAP_SIZE);
    const int fd = device->parameters.handle;

    int size = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) {
        const int error = errno;
        MORVANE_REPORT_ERROR("Unable to get HID report descriptor size (%i): %s\n", error,
                             strerror(error));
        return MORVANE_CODE_ERROR;
    }
    // The buffer holds 4096 bytes; a node claiming more is read up to that.
    auto descriptor = std::make_unique<hidraw_report_descriptor>();
    descriptor->size = static_cast<uint32_t>(std::clamp(size, 0, HID_MAX_DESCRIPTOR_SIZE));
    if (ioctl(fd, HIDIOCGRDESC, descriptor.get()) < 0) {
        const int error = errno;
        MORVANE_REPORT_ERROR("Unable to get HID report descriptor(%i): %s\n", error,
                             strerror(error));
        return MORVANE_CODE_ERROR;
    }
    parse_hid_descriptor(descriptor->value,
                         std::min<size_t>(descriptor->size, HID_MAX_DESCRIPTOR_SIZE), map);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
