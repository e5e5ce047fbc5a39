// Reading the pad's legacy region table (report 110) and its factory
// table (report 111).
#include <cstdlib>
#include <memory>

#include "base/log.h"
#include "device/feature_access.h"
#include "device/region_table.h"
#include "display/legacy_region_codec.h"
#include "display/region_refresh.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-status.h"

namespace {

// Report 110 is the current table and report 111 the factory table; both are read the same way by
// read_table.
constexpr uint8_t kRegionTableReport = 110;
constexpr uint8_t kDefaultRegionTableReport = 111;
constexpr int kRegionInterlockPolls = 100;

// Deleters matching each allocator, so every early return in read_table frees both the calloc
// buffer and the table.
struct FreeBytes {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
};
struct FreeTable {
    void operator()(morvane_device_region_info *table) const {
        morvane::regions::free_table(table);
    }
};

// Null on failure; `read_failed` tells a failed report read from the
// other failures.
morvane_device_region_info *read_table(morvane_device *device, uint8_t report_id,
                                       bool &read_failed) {
    // Reset first, so only a failed report read leaves it true; allocation and interlock failures
    // also return null but leave it false.
    read_failed = false;
    const uint8_t count = device->display_info.region_count;
    const uint8_t caption_length = device->display_info.max_caption_length;
    // One report id byte plus count records, e.g. 10 regions with caption length 16 take 10 * 45 +
    // 1 = 451 bytes.
    const size_t length = count * morvane::regions::record_length(caption_length) + 1;

    std::unique_ptr<uint8_t, FreeBytes> buffer(static_cast<uint8_t *>(std::calloc(length, 1)));
    std::unique_ptr<morvane_device_region_info, FreeTable> table(
        morvane::regions::allocate_table(count));
    if (buffer == nullptr || table == nullptr)
        return nullptr;
    // The report id goes in byte 0 of the buffer sent to the read call.
    buffer.get()[0] = report_id;

    if (!wait_for_interlock(device, kRegionInterlockPolls, INTERLOCK_REGION))
        return nullptr;
    if (morvane_hid_get_feature_report(device, buffer.get(), length) != MORVANE_CODE_SUCCESS) {
        read_failed = true;
        return nullptr;
    }
    morvane_parse_regions(buffer.get(), table.get(), count, caption_length);
    // Ownership passes to the caller, who frees the table with morvane_free_regions.
    return table.release();
}

}  // namespace

extern "C" {

morvane_device_region_info *morvane_get_regions(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    bool read_failed = false;
    return read_table(device, kRegionTableReport, read_failed);
}

morvane_device_region_info *morvane_get_default_regions(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    bool read_failed = false;
    // Only the factory-table path logs a failed read; morvane_get_regions just returns null.
    morvane_device_region_info *table = read_table(device, kDefaultRegionTableReport, read_failed);
    if (read_failed)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unable to get report: %s",
                    morvane_get_last_error_internal());
    return table;
}

void morvane_free_regions(morvane_device_region_info *regions) {
    MORVANE_FUNCTION_SCOPE();
    morvane::regions::free_table(regions);
}

}  // extern "C"

namespace morvane::regions {

// The freshly read table, null on any failure, goes straight to replace_device_table.
bool refresh_device_table(morvane_device *device) {
    return replace_device_table(device, morvane_get_regions(device));
}

}  // namespace morvane::regions
