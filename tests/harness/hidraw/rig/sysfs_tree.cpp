// The kernel's sysfs layout of a HID device; see sysfs_tree.h.
#include "hidraw/rig/sysfs_tree.h"

#include <cstdarg>
#include <cstdio>

namespace morvane::hidraw {

namespace {

constexpr uint16_t kBusUsb = 0x0003;
constexpr uint16_t kBusI2c = 0x0018;
constexpr unsigned kHidGroupGeneric = 0x0001;
constexpr int kUsbMajor = 189;
constexpr int kHidrawMajor = 247;

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// The root hub of bus 1 is device 1; pads follow from 2 on, one port each.
struct UsbPlace {
    int port;
    int devnum;
    std::string device;     // "usb1/1-1"
    std::string interface;  // "1-1:1.0"
    std::string phys;       // "usb-0000:00:14.0-1/input0"
};

UsbPlace usb_place(int index) {
    const int port = index + 1;
    return {port, port + 1, format("usb1/1-%d", port), format("1-%d:1.0", port),
            format("usb-0000:00:14.0-%d/input0", port)};
}

SysfsDevice usb_device(const PadIdentity &pad, const UsbPlace &place) {
    SysfsDevice device{"usb", place.device, {}, {}, {}, false};
    if (pad.vendor_attribute)
        device.attributes.emplace_back("idVendor", format("%04x", pad.vendor_id));
    device.attributes.insert(device.attributes.end(),
                             {{"idProduct", format("%04x", pad.product_id)},
                              {"bcdDevice", format("%04x", pad.release)},
                              {"manufacturer", pad.manufacturer},
                              {"product", pad.product},
                              {"busnum", "1"},
                              {"devnum", format("%d", place.devnum)},
                              {"devpath", format("%d", place.port)},
                              {"speed", "12"},
                              {"version", " 2.00"},
                              {"bDeviceClass", "00"},
                              {"bDeviceSubClass", "00"},
                              {"bDeviceProtocol", "00"},
                              {"bMaxPacketSize0", "64"},
                              {"bNumConfigurations", "1"},
                              {"bNumInterfaces", " 1"},
                              {"bConfigurationValue", "1"},
                              {"bmAttributes", "a0"},
                              {"bMaxPower", "100mA"},
                              {"maxchild", "0"},
                              {"removable", "removable"}});
    if (!pad.serial.empty())
        device.attributes.emplace_back("serial", pad.serial);
    device.properties = {
        {"DEVTYPE", "usb_device"},
        {"DRIVER", "usb"},
        {"PRODUCT", format("%x/%x/%x", pad.vendor_id, pad.product_id, pad.release)},
        {"TYPE", "0/0/0"},
        {"BUSNUM", "001"},
        {"DEVNUM", format("%03d", place.devnum)},
        {"DEVNAME", format("bus/usb/001/%03d", place.devnum)},
        {"MAJOR", format("%d", kUsbMajor)},
        {"MINOR", format("%d", place.devnum - 1)},
    };
    return device;
}

SysfsDevice usb_interface(const PadIdentity &pad, const UsbPlace &place) {
    const std::string modalias = format("usb:v%04Xp%04Xd%04Xdc00dsc00dp00ic03isc00ip00in00",
                                        pad.vendor_id, pad.product_id, pad.release);
    return {"usb",
            place.interface,
            {{"bInterfaceNumber", "00"},
             {"bAlternateSetting", " 0"},
             {"bNumEndpoints", "01"},
             {"bInterfaceClass", "03"},
             {"bInterfaceSubClass", "00"},
             {"bInterfaceProtocol", "00"},
             {"modalias", modalias}},
            {{"DEVTYPE", "usb_interface"},
             {"DRIVER", "usbhid"},
             {"PRODUCT", format("%x/%x/%x", pad.vendor_id, pad.product_id, pad.release)},
             {"TYPE", "0/0/0"},
             {"INTERFACE", "3/0/0"},
             {"MODALIAS", modalias}},
            {},
            false};
}

// The HID device: "BBBB:VVVV:PPPP.NNNN" with the bus, the ids and a
// sequence number, all upper-case hexadecimal.
SysfsDevice hid_device(const PadIdentity &pad, uint16_t bus, const std::string &name,
                       const std::string &phys) {
    const std::string modalias =
        format("hid:b%04Xg%04Xv%08Xp%08X", bus, kHidGroupGeneric, pad.vendor_id, pad.product_id);
    return {"hid",
            format("%04X:%04X:%04X.%04X", bus, pad.vendor_id, pad.product_id, pad.sequence + 1),
            {{"country", "00"}, {"modalias", modalias}},
            {{"DRIVER", "hid-generic"},
             {"HID_ID", format("%04X:%08X:%08X", bus, pad.vendor_id, pad.product_id)},
             {"HID_NAME", name},
             {"HID_PHYS", phys},
             {"HID_UNIQ", pad.serial},
             {"MODALIAS", modalias}},
            pad.report_descriptor,
            true};
}

}  // namespace

std::vector<SysfsDevice> sysfs_chain(const PadIdentity &pad) {
    std::vector<SysfsDevice> chain;
    if (pad.usb_parent) {
        const UsbPlace place = usb_place(pad.sequence);
        chain.push_back(usb_device(pad, place));
        chain.push_back(usb_interface(pad, place));
        // usbhid names the device "<manufacturer> <product>".
        chain.push_back(hid_device(pad, kBusUsb, pad.manufacturer + " " + pad.product, place.phys));
    } else {
        const std::string i2c_name = format("MVTP%04d:00", pad.sequence + 1);
        chain.push_back({"i2c", "i2c-" + i2c_name, {{"name", i2c_name}}, {}, {}, false});
        PadIdentity touchpad = pad;
        touchpad.serial.clear();
        chain.push_back(hid_device(touchpad, kBusI2c, i2c_name + " " + pad.product, i2c_name));
    }
    const std::string minor = format("%d", pad.index);
    chain.push_back(
        {"hidraw",
         "hidraw/hidraw" + minor,
         {{"dev", format("%d:", kHidrawMajor) + minor}},
         {{"DEVNAME", pad.devnode}, {"MAJOR", format("%d", kHidrawMajor)}, {"MINOR", minor}},
         {},
         false});
    return chain;
}

}  // namespace morvane::hidraw
