// The sysfs devices the kernel creates for a HID pad, from the USB device
// down to its hidraw node, with the attributes and uevent properties it
// writes for each (so that any program that reads them, not only this
// library, finds the simulated pads as it finds real ones).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morvane::hidraw {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct SysfsDevice {
    std::string subsystem;
    std::string name;  // path below /sys/devices (top device) or below its parent
    NameValues attributes;
    NameValues properties;                  // the uevent file
    std::vector<uint8_t> binary_attribute;  // "report_descriptor" of the HID device
    bool has_report_descriptor = false;
};

struct PadIdentity {
    int index = 0;     // the node: 0 for hidraw0
    int sequence = 0;  // never reused: 0 for the first USB device and HID device 0001
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint16_t release = 0x0100;  // bcdDevice
    std::string manufacturer;
    std::string product;
    std::string serial;   // empty: the device has no serial-number string
    std::string devnode;  // "/dev/hidrawN"
    std::vector<uint8_t> report_descriptor;
    bool usb_parent = true;        // false: an I2C HID device
    bool vendor_attribute = true;  // false: the USB device lacks idVendor
};

// The chain, top device first, hidraw device last.
std::vector<SysfsDevice> sysfs_chain(const PadIdentity &pad);

}  // namespace morvane::hidraw
