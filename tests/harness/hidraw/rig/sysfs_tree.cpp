// The kernel's sysfs layout of a HID device; see sysfs_tree.h.
#include "hidraw/rig/sysfs_tree.h"

#include "support/format_text.h"

namespace morvane::hidraw {

namespace {

// Bus types as they appear in HID device names, HID_ID and modaliases: 0x0003 for USB, 0x0018 for
// I2C.
constexpr uint16_t kBusUsb = 0x0003;
constexpr uint16_t kBusI2c = 0x0018;
constexpr unsigned kHidGroupGeneric = 0x0001;
// Majors written to uevents: MAJOR of each USB device, and the dev attribute and MAJOR of each
// hidraw node.
constexpr int kUsbMajor = 189;
constexpr int kHidrawMajor = 247;

using test_support::format_text;

// The root hub of bus 1 is device 1; pads follow from 2 on, one port each.
struct UsbPlace {
    int port;
    // The USB device number is one past the port, since the root hub holds 1.
    int devnum;
    std::string device;     // "usb1/1-1"
    std::string interface;  // "1-1:1.0"
    std::string phys;       // "usb-0000:00:14.0-1/input0"
};

// Index 0 gives port 1, devnum 2, "usb1/1-1", "1-1:1.0" and "usb-0000:00:14.0-1/input0".
UsbPlace usb_place(int index) {
    const int port = index + 1;
    return {port, port + 1, format_text("usb1/1-%d", port), format_text("1-%d:1.0", port),
            format_text("usb-0000:00:14.0-%d/input0", port)};
}

// Ids go in lower-case four-digit hex. idVendor is written only when vendor_attribute is set, and
// serial only when it is non-empty.
SysfsDevice usb_device(const PadIdentity &pad, const UsbPlace &place) {
    // Subsystem and name come first; the USB device has no binary attribute and no report
    // descriptor.
    SysfsDevice device{"usb", place.device, {}, {}, {}, false};
    if (pad.vendor_attribute)
        device.attributes.emplace_back("idVendor", format_text("%04x", pad.vendor_id));
    device.attributes.insert(device.attributes.end(),
                             {{"idProduct", format_text("%04x", pad.product_id)},
                              {"bcdDevice", format_text("%04x", pad.release)},
                              {"manufacturer", pad.manufacturer},
                              {"product", pad.product},
                              {"busnum", "1"},
                              {"devnum", format_text("%d", place.devnum)},
                              {"devpath", format_text("%d", place.port)},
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
    // PRODUCT uses unpadded hex, so vendor 0x1234, product 0x00ab and release 0x0100 give
    // "1234/ab/100". MINOR is devnum - 1: devnum 2 gives minor 1 and DEVNAME bus/usb/001/002.
    device.properties = {
        {"DEVTYPE", "usb_device"},
        {"DRIVER", "usb"},
        {"PRODUCT", format_text("%x/%x/%x", pad.vendor_id, pad.product_id, pad.release)},
        {"TYPE", "0/0/0"},
        {"BUSNUM", "001"},
        {"DEVNUM", format_text("%03d", place.devnum)},
        {"DEVNAME", format_text("bus/usb/001/%03d", place.devnum)},
        {"MAJOR", format_text("%d", kUsbMajor)},
        {"MINOR", format_text("%d", place.devnum - 1)},
    };
    return device;
}

SysfsDevice usb_interface(const PadIdentity &pad, const UsbPlace &place) {
    // Unlike the USB device's attributes, the modalias uses upper-case hex ids; it is shared by
    // the attribute and the MODALIAS property.
    const std::string modalias = format_text("usb:v%04Xp%04Xd%04Xdc00dsc00dp00ic03isc00ip00in00",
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
             {"PRODUCT", format_text("%x/%x/%x", pad.vendor_id, pad.product_id, pad.release)},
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
    // Vendor and product are padded to eight digits in the modalias and HID_ID, but to four in the
    // device's name.
    const std::string modalias = format_text("hid:b%04Xg%04Xv%08Xp%08X", bus, kHidGroupGeneric,
                                             pad.vendor_id, pad.product_id);
    // The name's last field is sequence + 1, so sequence 0 on USB gives "0003:1234:00AB.0001". Of
    // the whole chain, only this device carries the report descriptor.
    return {
        "hid",
        format_text("%04X:%04X:%04X.%04X", bus, pad.vendor_id, pad.product_id, pad.sequence + 1),
        {{"country", "00"}, {"modalias", modalias}},
        {{"DRIVER", "hid-generic"},
         {"HID_ID", format_text("%04X:%08X:%08X", bus, pad.vendor_id, pad.product_id)},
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
    // A USB pad yields device, interface and HID device; an I2C pad yields an i2c device and a HID
    // device; both end with the hidraw device.
    if (pad.usb_parent) {
        const UsbPlace place = usb_place(pad.sequence);
        chain.push_back(usb_device(pad, place));
        chain.push_back(usb_interface(pad, place));
        // usbhid names the device "<manufacturer> <product>".
        chain.push_back(hid_device(pad, kBusUsb, pad.manufacturer + " " + pad.product, place.phys));
    } else {
        // Sequence 0 gives "MVTP0001:00", which names the i2c device ("i2c-MVTP0001:00"), starts
        // the HID name and serves as HID_PHYS.
        const std::string i2c_name = format_text("MVTP%04d:00", pad.sequence + 1);
        chain.push_back({"i2c", "i2c-" + i2c_name, {{"name", i2c_name}}, {}, {}, false});
        // A copy with the serial cleared, so HID_UNIQ is empty on I2C whatever the pad's serial.
        PadIdentity touchpad = pad;
        touchpad.serial.clear();
        chain.push_back(hid_device(touchpad, kBusI2c, i2c_name + " " + pad.product, i2c_name));
    }
    // The hidraw minor is the node index: index 0 gives "hidraw/hidraw0" with dev "247:0". DEVNAME
    // is taken from devnode as given.
    const std::string minor = format_text("%d", pad.index);
    chain.push_back(
        {"hidraw",
         "hidraw/hidraw" + minor,
         {{"dev", format_text("%d:", kHidrawMajor) + minor}},
         {{"DEVNAME", pad.devnode}, {"MAJOR", format_text("%d", kHidrawMajor)}, {"MINOR", minor}},
         {},
         false});
    return chain;
}

}  // namespace morvane::hidraw
