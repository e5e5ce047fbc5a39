// The sysfs tree of a simulated pad is the kernel's for a USB HID device,
// as any program that reads it through libudev sees it.
#include <libudev.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "hidraw/hidraw_fixture.h"
#include "sim/sim_identity.h"

namespace morvane::hidraw {
namespace {

using UdevPtr = std::unique_ptr<udev, decltype(&udev_unref)>;
using DevicePtr = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;

// Each test attaches simulated pads through HidrawTest and then reads their sysfs tree only
// through libudev calls, so what it checks is what any libudev program would see.
class SysfsTreeTest : public HidrawTest {
  protected:
    // The hidraw device of `node`, found by its device number as a program
    // holding an open descriptor finds it.
    DevicePtr hidraw_of(const SimNode &node) {
        // The minor number is the digits after "/dev/hidraw": "/dev/hidraw1" gives "1" and so
        // minor 1. std::stoi throws on a path with no digits there. The major number 247 is fixed
        // in this helper, so the lookup succeeds only if the simulated node reports that major.
        const int minor = std::stoi(node.path().substr(std::string("/dev/hidraw").size()));
        return {udev_device_new_from_devnum(context.get(), 'c', makedev(247, minor)),
                udev_device_unref};
    }
    // A missing attribute comes back as "(none)" rather than null. A std::string cannot be built
    // from null, and this way a missing value shows up as a readable mismatch in the EXPECT
    // output.
    static std::string attribute(udev_device *device, const char *name) {
        const char *value = udev_device_get_sysattr_value(device, name);
        return value != nullptr ? value : "(none)";
    }
    // Same "(none)" fallback as attribute(), but for udev properties, which are the uevent keys
    // rather than sysfs files.
    static std::string property(udev_device *device, const char *name) {
        const char *value = udev_device_get_property_value(device, name);
        return value != nullptr ? value : "(none)";
    }
    // One libudev context for the whole fixture, released by udev_unref when the fixture is
    // destroyed. The DevicePtr locals in each test are destroyed before the fixture, so they are
    // released first.
    UdevPtr context{udev_new(), udev_unref};
};

// One expected value: find climbs from the hidraw device to the ancestor that holds the value, and
// is_property chooses between a udev property and a sysfs attribute.
struct Expected {
    udev_device *(*find)(udev_device *hidraw);
    const char *name;
    bool is_property;
    std::string value;
};

udev_device *usb_device(udev_device *hidraw) {
    return udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
}
udev_device *usb_interface(udev_device *hidraw) {
    return udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_interface");
}
udev_device *hid_device(udev_device *hidraw) {
    return udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
}

// The second pad is attached so that every per-pad number is its second value: node hidraw1, HID
// sequence .0002, and USB port 2 on bus 1.
TEST_F(SysfsTreeTest, TheSecondPadHasTheKernelsNamesAttributesAndProperties) {
    attach();
    const SimNode &second = attach();
    DevicePtr hidraw = hidraw_of(second);
    ASSERT_NE(hidraw, nullptr);

    EXPECT_STREQ(udev_device_get_devnode(hidraw.get()), "/dev/hidraw1");
    ASSERT_NE(hid_device(hidraw.get()), nullptr);
    EXPECT_STREQ(udev_device_get_sysname(hid_device(hidraw.get())), "0003:1D5F:0101.0002");
    EXPECT_STREQ(udev_device_get_sysname(usb_interface(hidraw.get())), "1-2:1.0");
    // The serial is taken from the simulator's identity rather than written out, so the table
    // follows whatever serial the simulated pad reports.
    const std::string serial(sim::kSimSerialNumber);
    const Expected table[] = {
        {usb_device, "idVendor", false, "1d5f"},
        {usb_device, "idProduct", false, "0101"},
        {usb_device, "bcdDevice", false, "0100"},
        {usb_device, "manufacturer", false, "Morvane"},
        {usb_device, "product", false, "Simulated Pad"},
        {usb_device, "serial", false, serial},
        {usb_device, "busnum", false, "1"},
        {usb_device, "devnum", false, "3"},
        {usb_device, "PRODUCT", true, "1d5f/101/100"},
        {usb_interface, "bInterfaceNumber", false, "00"},
        {usb_interface, "bInterfaceClass", false, "03"},
        {hid_device, "HID_ID", true, "0003:00001D5F:00000101"},
        {hid_device, "HID_NAME", true, "Morvane Simulated Pad"},
        {hid_device, "HID_PHYS", true, "usb-0000:00:14.0-2/input0"},
        {hid_device, "HID_UNIQ", true, serial},
        {hid_device, "MODALIAS", true, "hid:b0003g0001v00001D5Fp00000101"},
    };
    // The ASSERT inside the loop stops the test at the first row whose ancestor is missing. Each
    // failure message is tagged with the row's name.
    for (const Expected &row : table) {
        udev_device *device = row.find(hidraw.get());
        ASSERT_NE(device, nullptr) << row.name;
        EXPECT_EQ(row.is_property ? property(device, row.name) : attribute(device, row.name),
                  row.value)
            << row.name;
    }
}

TEST_F(SysfsTreeTest, TheHidDeviceCarriesTheNodesReportDescriptor) {
    const SimNode &node = attach();
    DevicePtr hidraw = hidraw_of(node);
    ASSERT_NE(hidraw, nullptr);

    // A binary attribute: read as a file, as libudev's text view stops at
    // the first zero byte.
    const std::string path =
        std::string(udev_device_get_syspath(hid_device(hidraw.get()))) + "/report_descriptor";
    // The descriptor file is opened directly, and a failed open names the path it tried.
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    std::vector<uint8_t> bytes(8192);
    // The 8192-byte buffer is shrunk to the bytes actually read. A descriptor longer than 8192
    // bytes would be cut off and fail the comparison.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    EXPECT_EQ(bytes, node.descriptor());
}

TEST_F(SysfsTreeTest, TheHidrawDeviceLinksToItsHidDevice) {
    const SimNode &node = attach();
    DevicePtr hidraw = hidraw_of(node);
    ASSERT_NE(hidraw, nullptr);

    const std::string link = std::string(udev_device_get_syspath(hidraw.get())) + "/device";
    DevicePtr linked(udev_device_new_from_syspath(context.get(), link.c_str()), udev_device_unref);
    ASSERT_NE(linked, nullptr);
    // Only one pad is attached here, so the hid device reached through the "device" link carries
    // sequence .0001.
    EXPECT_STREQ(udev_device_get_sysname(linked.get()), "0003:1D5F:0101.0001");
}

// The second attach keeps hidraw1 taken, so the replugged first pad shows it gets back its old
// node hidraw0 and not merely the next free one.
TEST_F(SysfsTreeTest, ARepluggedPadIsANewUsbDeviceOnTheSameNodeWithItsSerialNumber) {
    SimNode &first = attach();
    attach();
    sim::set_serial_text(first.pad(), "MVS-SIM-000777");

    SimNode &again = testbed->replug(first);

    DevicePtr hidraw = hidraw_of(again);
    ASSERT_NE(hidraw, nullptr);
    EXPECT_STREQ(udev_device_get_devnode(hidraw.get()), "/dev/hidraw0");
    // The replug creates a third HID device (.0003) on a new USB port (1-3). The node name alone
    // stays the same.
    EXPECT_STREQ(udev_device_get_sysname(hid_device(hidraw.get())), "0003:1D5F:0101.0003");
    EXPECT_STREQ(udev_device_get_sysname(usb_interface(hidraw.get())), "1-3:1.0");
    // The serial set before the replug must appear both in the USB serial attribute and in the
    // HID_UNIQ property.
    EXPECT_EQ(attribute(usb_device(hidraw.get()), "serial"), "MVS-SIM-000777");
    EXPECT_EQ(property(hid_device(hidraw.get()), "HID_UNIQ"), "MVS-SIM-000777");
}

}  // namespace
}  // namespace morvane::hidraw
