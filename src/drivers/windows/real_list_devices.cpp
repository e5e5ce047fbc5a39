// Listing: the present HID interfaces whose attributes name our vendor and
// not the skipped product.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "build_config.h"
#include "device/listing_filter.h"
#include "device/record_chain.h"
#include "drivers/windows/real_driver.h"
#include "drivers/windows/system_port.h"
#include "drivers/windows/windows_error.h"

namespace morvane::windows {
namespace {

// Copies the text with its terminating zero into malloc'd memory; returns null when the allocation
// fails, which record_of treats as a failed record.
char *copy_text(const std::string &text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

using Chain = morvane::record::Chain;

// The vendor and skipped-product pair that both the listing filter and the start-of-listing log
// take.
constexpr morvane::listing::PadIds kPadIds{MORVANE_USB_VENDOR_ID, MORVANE_SKIPPED_PRODUCT_ID};

// The record of one interface, or null when it is not one of our pads. Every
// interface seen is logged, and why it was left out.
morvane_device *record_of(morvane_device_driver *driver, const std::string &path) {
    Port &system = port();
    // The interface is opened only to read its identifiers and strings; every path past this point
    // closes the handle before returning.
    Handle handle = system.open_device(path);
    if (handle == nullptr) {
        const uint32_t code = system.last_error();
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Skipping HID device that cannot be opened: %s (%i): %s", path.c_str(),
                    static_cast<int>(code), trimmed_error_text(code).c_str());
        return nullptr;
    }
    // Stays null unless the filter keeps the interface and the record and its three strings are
    // all allocated.
    morvane_device *record = nullptr;
    uint16_t vendor = 0;
    uint16_t product = 0;
    if (!system.attributes(handle, vendor, product)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Skipping HID device whose identifiers cannot be read: %s", path.c_str());
    } else if (morvane::listing::keeps(kPadIds, path.c_str(), vendor, product)) {
        // calloc leaves every field not set below zero or null.
        record = static_cast<morvane_device *>(std::calloc(1, sizeof(morvane_device)));
        if (record != nullptr) {
            std::string manufacturer;
            std::string model;
            // A string the device does not give is empty.
            if (!system.device_string(handle, DeviceString::Manufacturer, manufacturer))
                manufacturer.clear();
            if (!system.device_string(handle, DeviceString::Product, model))
                model.clear();
            record->driver = driver;
            record->vendor_id = vendor;
            record->product_id = product;
            record->manufacturer = copy_text(manufacturer);
            record->model = copy_text(model);
            record->path = copy_text(path);
            // If any copy failed, the whole record goes through the driver's own free, so no
            // partly filled record reaches the caller.
            if (record->manufacturer == nullptr || record->model == nullptr ||
                record->path == nullptr) {
                morvane_real_free_device(record);
                record = nullptr;
            }
        }
    }
    // The record keeps the path, not the handle.
    system.close_handle(handle);
    return record;
}

}  // namespace
}  // namespace morvane::windows

extern "C" {

// Collects every kept interface into a chain that holds morvane_real_free_device; *devices gets
// the chain only on success.
morvane_error_code morvane_real_list_devices(morvane_device_driver *driver,
                                             morvane_device **devices) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    if (devices == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_real_list_devices was null.");
        return MORVANE_CODE_ERROR;
    }
    *devices = nullptr;
    Port &system = port();
    Handle set = system.open_interface_set();
    if (set == nullptr) {
        MORVANE_REPORT_ERROR(
            "Unable to open device information set (e.g. SetupDiGetClassDevs() call failed): "
            "%i\n",
            static_cast<int>(system.last_error()));
        return MORVANE_CODE_ERROR;
    }
    morvane::listing::log_start(kPadIds);
    Chain chain(morvane_real_free_device);
    morvane_error_code result = MORVANE_CODE_SUCCESS;
    // Walks interface indexes until the set reports no more. A failure at index 0 is an error; a
    // failure later ends the listing as a success with the records found so far.
    for (uint32_t index = 0;; ++index) {
        const EnumResult found = system.enum_interface(set, index);
        if (found == EnumResult::NoMore)
            break;
        if (found == EnumResult::Failed) {
            if (index == 0) {
                MORVANE_REPORT_ERROR("Problem initializing list with SetupDiEnumDevice()");
                result = MORVANE_CODE_ERROR;
            }
            break;
        }
        std::string path;
        // An unreadable path ends the whole listing with an error, and the records already found
        // are not handed out.
        if (!system.interface_path(set, index, path)) {
            MORVANE_REPORT_WINDOWS_ERROR();
            result = MORVANE_CODE_ERROR;
            break;
        }
        // An interface that cannot be opened, is not one of our pads, or fails to allocate is
        // skipped without making the listing fail.
        if (morvane_device *record = record_of(driver, path))
            chain.append(record);
    }
    system.close_interface_set(set);
    if (result == MORVANE_CODE_SUCCESS)
        *devices = chain.release();
    return result;
}

}  // extern "C"
