// Resources: the index register (140), information (141), blocks of up to
// 1024 bytes (142), delete (143) and the free space (144).
#include <algorithm>

#include "base/log.h"
#include "display/device_regions.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-status.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace {

constexpr uint8_t kResourceIndexReport = 140;
constexpr uint8_t kResourceDeleteReport = 143;
// The number of polls passed to wait_for_interlock before each write or delete.
constexpr int kInterlockPolls = 100;
// Every wait in this file passes both the region and the screen interlock bits.
constexpr int kRegionAndScreen = INTERLOCK_REGION | INTERLOCK_SCREEN;
constexpr uint16_t kBlockSize = 1024;

}  // namespace

extern "C" {

// Reading and setting the index both use report 140, as one byte.
int morvane_get_resource_idx(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::content::read_index_register(device, kResourceIndexReport);
}

morvane_error_code morvane_set_resource_idx(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::report::send_byte_command(device, kResourceIndexReport, index);
}

void morvane_get_resource_info_ref(morvane_device *device,
                                   morvane_hid_feature_resource_info *info) {
    MORVANE_FUNCTION_SCOPE();
    // Reads report 141 into the caller's record. The by-value form below wraps this call.
    morvane::report::read_record_ref(device, morvane::layouts::resource_info, info);
}

morvane_hid_feature_resource_info morvane_get_resource_info(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_resource_info info;
    morvane_get_resource_info_ref(device, &info);
    return info;
}

// Reads one block (report 142). Afterwards bytes_valid is at most 1024, so a claimed 2000 comes
// back as 1024.
void morvane_get_resource_ref(morvane_device *device, morvane_hid_feature_resource *resource) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::read_record_ref(device, morvane::layouts::resource_block, resource);
    // A block never holds more than its 1024 bytes, whatever the pad says.
    resource->bytes_valid = std::min(resource->bytes_valid, kBlockSize);
}

morvane_hid_feature_resource morvane_get_resource(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_resource resource;
    morvane_get_resource_ref(device, &resource);
    return resource;
}

morvane_error_code morvane_set_resource(morvane_device *device,
                                        morvane_hid_feature_resource resource) {
    MORVANE_FUNCTION_SCOPE();
    // When the wait fails, the block is not sent.
    if (!wait_for_interlock(device, kInterlockPolls, kRegionAndScreen))
        return MORVANE_CODE_ERROR;
    return morvane::report::set_record(device, morvane::layouts::resource_block, resource);
}

morvane_error_code morvane_delete_resource(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_interlock(device, kInterlockPolls, kRegionAndScreen))
        return MORVANE_CODE_ERROR;
    // The delete is report 143 carrying the single index byte.
    return morvane::report::send_byte_command(device, kResourceDeleteReport, index);
}

void morvane_get_resource_availability_ref(morvane_device *device,
                                           morvane_hid_feature_resource_availability *info) {
    MORVANE_FUNCTION_SCOPE();
    // The free space is read from report 144.
    morvane::report::read_record_ref(device, morvane::layouts::resource_availability, info);
}

morvane_hid_feature_resource_availability morvane_get_resource_availability(
    morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_resource_availability info;
    morvane_get_resource_availability_ref(device, &info);
    return info;
}

}  // extern "C"
