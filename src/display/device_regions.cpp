// Device regions: the index register (150), one region (152), delete (153)
// and the list of all regions.
#include "display/device_regions.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/log.h"
#include "device/feature_access.h"
#include "device/region_table.h"
#include "display/region_refresh.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-status.h"
#include "reports/report_family.h"

namespace {

using morvane::content::device_region_length;
using morvane::content::kDeviceRegionReport;

// Report 150 is the region index register; morvane_get_device_regions_counted sets it to 1 before
// walking the regions.
constexpr uint8_t kRegionIndexReport = 150;
constexpr uint8_t kDeleteDeviceRegionReport = 153;
// Passed as the poll count to every wait_for_interlock call in this file.
constexpr int kInterlockPolls = 100;

// Deleter matching std::calloc, so each early return in morvane_get_device_regions_counted frees a
// partly read list, while release hands the list to the caller, who frees it with
// morvane_free_device_regions.
struct FreeRegions {
    void operator()(morvane_hid_feature_region *regions) const { std::free(regions); }
};

}  // namespace

// Byte 0 names the report to read and byte 1 receives its value, so a success yields 0 to 255 and
// -1 is left free to mean a failed read.
int morvane::content::read_index_register(morvane_device *device, uint8_t report_id) {
    uint8_t buffer[2] = {report_id, 0};
    if (morvane_hid_get_feature_report(device, buffer, sizeof buffer) != MORVANE_CODE_SUCCESS)
        return -1;
    return buffer[1];
}

extern "C" {

int morvane_get_region_idx(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::content::read_index_register(device, kRegionIndexReport);
}

morvane_error_code morvane_set_region_idx(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::report::send_byte_command(device, kRegionIndexReport, index);
}

void morvane_get_region_ref(morvane_device *device, morvane_hid_feature_region *region) {
    MORVANE_FUNCTION_SCOPE();
    // Cleared first, so a record left by a failed wait or read lacks the id 152 that
    // decode_device_region sets, and morvane_get_device_regions_counted stops on exactly that.
    morvane::report::zero_record(*region);
    if (!wait_for_interlock(device, kInterlockPolls, INTERLOCK_REGION))
        return;
    const uint8_t caption_length = device->display_info.max_caption_length;
    morvane::report::Buffer buffer = morvane::report::make_buffer(kDeviceRegionReport);
    // The request length follows the pad's caption length C: with C = 20 it is 20 + 34 = 54 bytes.
    const size_t length = device_region_length(caption_length);
    if (morvane_hid_get_feature_report(device, buffer.data(), length) != MORVANE_CODE_SUCCESS)
        return;
    morvane::content::decode_device_region(std::span(buffer.data(), length), caption_length,
                                           region);
}

morvane_hid_feature_region morvane_get_region(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_region region;
    morvane_get_region_ref(device, &region);
    return region;
}

morvane_error_code morvane_set_region_contents(morvane_device *device,
                                               morvane_hid_feature_region region) {
    MORVANE_FUNCTION_SCOPE();
    const uint8_t caption_length = device->display_info.max_caption_length;
    // Zero-initialised because encode_device_region writes only fields inside the report and the
    // caption bytes, leaving every other byte of the length as zero.
    morvane::report::Buffer buffer{};
    const size_t length = device_region_length(caption_length);
    morvane::content::encode_device_region(region, caption_length,
                                           std::span(buffer.data(), length));
    if (!wait_for_interlock(device, kInterlockPolls, INTERLOCK_REGION))
        return MORVANE_CODE_ERROR;
    if (morvane_hid_set_feature_report(device, buffer.data(), length) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    // The pad mirrors device regions into its legacy table, which input
    // parsing looks buttons up in. A failed re-read keeps the old table.
    if (morvane::regions::current_table(device) != nullptr &&
        !morvane::regions::refresh_device_table(device))
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Unable to re-read the region table, keeping the old one: %s",
                    morvane_get_last_error_internal());
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_delete_device_region(morvane_device *device, uint8_t region) {
    MORVANE_FUNCTION_SCOPE();
    // Region numbers run from 1 to region_count, so 0 and anything above the count are refused
    // before any report is sent; with 8 regions, 9 is refused.
    if (region == 0 || region > device->display_info.region_count) {
        MORVANE_REPORT_ERROR("Region number out of bounds.");
        return MORVANE_CODE_ERROR;
    }
    // Deleting waits on both the region and screen interlock bits, where reading or writing one
    // region waits on the region bit only.
    if (!wait_for_interlock(device, kInterlockPolls, INTERLOCK_REGION | INTERLOCK_SCREEN))
        return MORVANE_CODE_ERROR;
    return morvane::report::send_byte_command(device, kDeleteDeviceRegionReport, region);
}

morvane_hid_feature_region *morvane_get_device_regions_counted(morvane_device *device,
                                                               size_t *count) {
    MORVANE_FUNCTION_SCOPE();
    *count = 0;
    morvane_hid_feature_screen_region_info limits;
    morvane_get_screen_region_info_ref(device, &limits);
    // A report_id of 0 marks a failed info read, so no list is built.
    if (limits.report_id == 0)
        return nullptr;

    const size_t region_count = limits.region_count;
    // At least one record is allocated, so a pad reporting zero regions still gets a non-null
    // array, with *count set to 0.
    std::unique_ptr<morvane_hid_feature_region, FreeRegions> regions(
        static_cast<morvane_hid_feature_region *>(
            std::calloc(std::max<size_t>(region_count, 1), sizeof(morvane_hid_feature_region))));
    if (regions == nullptr) {
        MORVANE_REPORT_ERROR("Unable to allocate the device region list.");
        return nullptr;
    }
    if (morvane_set_region_idx(device, 1) != MORVANE_CODE_SUCCESS) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Problem setting region index: %s\n",
                    morvane_get_last_error_internal());
        return nullptr;
    }
    // The pad moves its index on after each read.
    for (size_t i = 0; i < region_count; ++i) {
        morvane_get_region_ref(device, &regions.get()[i]);
        // Any record not decoded from report 152 abandons the whole list: the caller gets null and
        // *count stays 0, never a partial list.
        if (regions.get()[i].common.report_id != kDeviceRegionReport)
            return nullptr;
    }
    *count = region_count;
    // *count was set just before, so it matches the array whose ownership passes to the caller
    // here.
    return regions.release();
}

morvane_hid_feature_region *morvane_get_device_regions(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    size_t count = 0;
    // The count is dropped; only the counted form tells the caller how many records the array
    // holds.
    return morvane_get_device_regions_counted(device, &count);
}

void morvane_free_device_regions(morvane_hid_feature_region *regions) {
    MORVANE_FUNCTION_SCOPE();
    // Matches the std::calloc in morvane_get_device_regions_counted.
    std::free(regions);
}

}  // extern "C"
