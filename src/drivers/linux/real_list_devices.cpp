// Listing: the hidraw nodes whose USB device carries the maker's vendor id.
#include <libudev.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "build_config.h"
#include "device/listing_filter.h"
#include "device/record_chain.h"
#include "drivers/linux/real_driver.h"

namespace {

// Deleter with one overload per udev handle type, so each UdevPtr releases its object with the
// matching unref call when it leaves scope, on the early returns of add_entry and
// morvane_real_list_devices as well.
struct UdevUnref {
    void operator()(udev *context) const { udev_unref(context); }
    void operator()(udev_enumerate *enumeration) const { udev_enumerate_unref(enumeration); }
    void operator()(udev_device *device) const { udev_device_unref(device); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevUnref>;

// A missing attribute gives a copy of the empty string, so a record field is null only when strdup
// fails to allocate; new_record checks for exactly that.
char *copy_text(const char *text) {
    return strdup(text != nullptr ? text : "");
}

using Chain = morvane::record::Chain;

// The vendor id and the second build-time id, passed both to the start-of-listing log and to the
// filter that decides, entry by entry, which nodes are kept.
constexpr morvane::listing::PadIds kPadIds{MORVANE_USB_VENDOR_ID, MORVANE_SKIPPED_PRODUCT_ID};

// calloc zeroes every field not set below. The vendor and product casts keep the low 16 bits of
// the parsed values, which add_entry has already checked are not negative.
morvane_device *new_record(morvane_device_driver *driver, const char *node, int vendor, int product,
                           udev_device *usb) {
    auto *record = static_cast<morvane_device *>(calloc(1, sizeof(morvane_device)));
    if (record == nullptr)
        return nullptr;
    record->vendor_id = static_cast<uint16_t>(vendor);
    record->product_id = static_cast<uint16_t>(product);
    record->path = copy_text(node);
    record->manufacturer = copy_text(udev_device_get_sysattr_value(usb, "manufacturer"));
    record->model = copy_text(udev_device_get_sysattr_value(usb, "product"));
    record->driver = driver;
    // -1 marks the record as not open until morvane_real_open_device stores a descriptor.
    record->parameters.handle = -1;
    // Any failed copy undoes the whole record through the driver's own free function, so the
    // caller gets either a complete record or null.
    if (record->path == nullptr || record->manufacturer == nullptr || record->model == nullptr) {
        morvane_real_free_device(record);
        return nullptr;
    }
    return record;
}

// Says in the log, for a user whose pad is not listed, whether the node of
// a listed pad can be opened by this process.
void log_access(const char *node) {
    // The check only feeds the log; the record is listed whatever the result. errno is saved at
    // once so the logged code cannot be changed by later calls.
    if (access(node, R_OK | W_OK) != 0) {
        const int error = errno;
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "HID device %s cannot be opened for reading and writing (%i): %s", node, error,
                    strerror(error));
    }
}

// One hidraw entry: a new record when it is one of our pads, else null. A
// node that cannot be looked at is skipped, never fatal for the listing.
bool add_entry(udev *context, const char *syspath, morvane_device_driver *driver, Chain &chain) {
    // Cleared first, so that when the lookup fails without setting errno the log shows 0 rather
    // than a code left over from an earlier call.
    errno = 0;
    UdevPtr<udev_device> hidraw(udev_device_new_from_syspath(context, syspath));
    if (!hidraw) {
        const int error = errno;
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Skipping HID device that cannot be read: %s (%i): %s", syspath, error,
                    strerror(error));
        return true;
    }
    // The node may be null for an entry with no device file; it is tested together with the parent
    // below.
    const char *node = udev_device_get_devnode(hidraw.get());
    // Owned by the hidraw device; released with it.
    udev_device *usb =
        udev_device_get_parent_with_subsystem_devtype(hidraw.get(), "usb", "usb_device");
    if (node == nullptr || usb == nullptr) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Skipping HID device without a USB parent: %s",
                    syspath);
        return true;
    }
    // The USB attributes are hex text; a negative result from the conversion means the id could
    // not be read, and the entry is skipped.
    const int vendor = morvane_hex_to_decimal(udev_device_get_sysattr_value(usb, "idVendor"));
    const int product = morvane_hex_to_decimal(udev_device_get_sysattr_value(usb, "idProduct"));
    if (vendor < 0 || product < 0) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Skipping HID device whose USB identifiers cannot be read: %s", syspath);
        return true;
    }
    // Nodes the filter rejects are skipped quietly, without a log line.
    if (!morvane::listing::keeps(kPadIds, node, static_cast<unsigned>(vendor),
                                 static_cast<unsigned>(product)))
        return true;
    morvane_device *record = new_record(driver, node, vendor, product, usb);
    // Allocation failure is the only case that returns false, and it aborts the whole listing.
    // ENOMEM is reported explicitly rather than read from errno.
    if (record == nullptr) {
        MORVANE_REPORT_ERROR("Problem allocating a device record (%i): %s\n", ENOMEM,
                             strerror(ENOMEM));
        return false;
    }
    log_access(node);
    // From here the chain holds the record.
    chain.append(record);
    return true;
}

}  // namespace

// *devices is cleared before any step can fail, so the caller sees null on every error return.
extern "C" morvane_error_code morvane_real_list_devices(morvane_device_driver *driver,
                                                        morvane_device **devices) {
    MORVANE_FUNCTION_SCOPE();
    *devices = nullptr;
    UdevPtr<udev> context(udev_new());
    if (!context) {
        // errno is read straight away, before logging can overwrite it.
        const int error = errno;
        MORVANE_REPORT_ERROR("Problem getting a handle to udev (%i): %s\n", error, strerror(error));
        return MORVANE_CODE_ERROR;
    }
    UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
    if (!enumeration) {
        const int error = errno;
        MORVANE_REPORT_ERROR("Problem getting a handle to udev (%i): %s\n", error, strerror(error));
        return MORVANE_CODE_ERROR;
    }
    morvane::listing::log_start(kPadIds);
    udev_enumerate_add_match_subsystem(enumeration.get(), "hidraw");
    udev_enumerate_scan_devices(enumeration.get());

    Chain chain(morvane_real_free_device);
    udev_list_entry *entry;
    // Each list entry's name is a sysfs path, which add_entry looks up again as a device.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        // Stops at the first entry that fails to allocate; skipped entries do not stop the loop.
        if (!add_entry(context.get(), udev_list_entry_get_name(entry), driver, chain))
            return MORVANE_CODE_ERROR;
    }
    *devices = chain.release();
    return MORVANE_CODE_SUCCESS;
}
