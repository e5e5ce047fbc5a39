// Resources: the index register (140), information (141), blocks of up to
// 1024 bytes (142), delete (143) and the free space (144).
#include <algorithm>

#include "base/log.h"
#include "reports/report_family.h"
#include "display/device_regions.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-status.h"

namespace {

using morvane::report::bytes_at;
using morvane::report::Field;
using morvane::report::Layout;
using morvane::report::le16_at;
using morvane::report::le32_at;
using morvane::report::u8_at;

constexpr uint8_t kResourceIndexReport = 140;
constexpr uint8_t kResourceDeleteReport = 143;
constexpr int kInterlockPolls = 100;
constexpr int kRegionAndScreen = INTERLOCK_REGION | INTERLOCK_SCREEN;
constexpr uint16_t kBlockSize = 1024;

// Sizes and checksums are unsigned 32-bit values (zero-extended).
using Info = morvane_hid_feature_resource_info;
constexpr Field kInfoFields[] = {
    {"resource_number", MORVANE_MEMBER(Info, resource_number), u8_at(1)},
    {"resource_type", MORVANE_MEMBER(Info, resource_type), u8_at(2)},
    {"reserved_1", MORVANE_MEMBER(Info, reserved_1), u8_at(3)},
    {"resource_size", MORVANE_MEMBER(Info, resource_size), le32_at(4)},
    {"resource_crc", MORVANE_MEMBER(Info, resource_crc), le32_at(8)},
    {"reserved_2", MORVANE_MEMBER(Info, reserved_2), u8_at(12)},
    {"reserved_3", MORVANE_MEMBER(Info, reserved_3), u8_at(13)},
    {"reserved_4", MORVANE_MEMBER(Info, reserved_4), u8_at(14)},
    {"reserved_5", MORVANE_MEMBER(Info, reserved_5), u8_at(15)},
    {"reserved_6", MORVANE_MEMBER(Info, reserved_6), u8_at(16)},
    {"reserved_7", MORVANE_MEMBER(Info, reserved_7), u8_at(17)},
    {"reserved_8", MORVANE_MEMBER(Info, reserved_8), u8_at(18)},
    {"reserved_9", MORVANE_MEMBER(Info, reserved_9), u8_at(19)},
};
constexpr Layout kInfoLayout{141, 20, "morvane_hid_feature_resource_info", 0, kInfoFields};

using Block = morvane_hid_feature_resource;
constexpr Field kBlockFields[] = {
    {"resource_number", MORVANE_MEMBER(Block, resource_number), u8_at(1)},
    {"resource_type", MORVANE_MEMBER(Block, resource_type), u8_at(2)},
    {"reserved_1", MORVANE_MEMBER(Block, reserved_1), u8_at(3)},
    {"reserved_2", MORVANE_MEMBER(Block, reserved_2), u8_at(4)},
    {"resource_size", MORVANE_MEMBER(Block, resource_size), le32_at(5)},
    {"resource_crc", MORVANE_MEMBER(Block, resource_crc), le32_at(9)},
    {"reserved_3", MORVANE_MEMBER(Block, reserved_3), u8_at(13)},
    {"reserved_4", MORVANE_MEMBER(Block, reserved_4), u8_at(14)},
    {"reserved_5", MORVANE_MEMBER(Block, reserved_5), u8_at(15)},
    {"reserved_6", MORVANE_MEMBER(Block, reserved_6), u8_at(16)},
    {"reserved_7", MORVANE_MEMBER(Block, reserved_7), u8_at(17)},
    {"reserved_8", MORVANE_MEMBER(Block, reserved_8), u8_at(18)},
    {"bytes_valid", MORVANE_MEMBER(Block, bytes_valid), le16_at(19)},
    {"resource_data", MORVANE_MEMBER(Block, resource_data), bytes_at(21, kBlockSize)},
};
constexpr Layout kBlockLayout{142, 1045, "morvane_hid_feature_resource", 0, kBlockFields};

using Availability = morvane_hid_feature_resource_availability;
constexpr Field kAvailabilityFields[] = {
    {"number_available", MORVANE_MEMBER(Availability, number_available), u8_at(1)},
    {"space_available", MORVANE_MEMBER(Availability, space_available), le32_at(2)},
    {"reserved_1", MORVANE_MEMBER(Availability, reserved_1), u8_at(6)},
    {"reserved_2", MORVANE_MEMBER(Availability, reserved_2), u8_at(7)},
    {"reserved_3", MORVANE_MEMBER(Availability, reserved_3), u8_at(8)},
    {"reserved_4", MORVANE_MEMBER(Availability, reserved_4), u8_at(9)},
    {"reserved_5", MORVANE_MEMBER(Availability, reserved_5), u8_at(10)},
    {"reserved_6", MORVANE_MEMBER(Availability, reserved_6), u8_at(11)},
    {"reserved_7", MORVANE_MEMBER(Availability, reserved_7), u8_at(12)},
    {"reserved_8", MORVANE_MEMBER(Availability, reserved_8), u8_at(13)},
    {"reserved_9", MORVANE_MEMBER(Availability, reserved_9), u8_at(14)},
    {"reserved_10", MORVANE_MEMBER(Availability, reserved_10), u8_at(15)},
    {"reserved_11", MORVANE_MEMBER(Availability, reserved_11), u8_at(16)},
    {"reserved_12", MORVANE_MEMBER(Availability, reserved_12), u8_at(17)},
};
constexpr Layout kAvailabilityLayout{144, 18, "morvane_hid_feature_resource_availability", 0,
                                     kAvailabilityFields};

}  // namespace

extern "C" {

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
    morvane::report::read_record_ref(device, kInfoLayout, info);
}

morvane_hid_feature_resource_info morvane_get_resource_info(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_resource_info info;
    morvane_get_resource_info_ref(device, &info);
    return info;
}

void morvane_get_resource_ref(morvane_device *device, morvane_hid_feature_resource *resource) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::read_record_ref(device, kBlockLayout, resource);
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
    if (!wait_for_interlock(device, kInterlockPolls, kRegionAndScreen))
        return MORVANE_CODE_ERROR;
    return morvane::report::set_record(device, kBlockLayout, resource);
}

morvane_error_code morvane_delete_resource(morvane_device *device, uint8_t index) {
    MORVANE_FUNCTION_SCOPE();
    if (!wait_for_interlock(device, kInterlockPolls, kRegionAndScreen))
        return MORVANE_CODE_ERROR;
    return morvane::report::send_byte_command(device, kResourceDeleteReport, index);
}

void morvane_get_resource_availability_ref(morvane_device *device,
                                           morvane_hid_feature_resource_availability *info) {
    MORVANE_FUNCTION_SCOPE();
    morvane::report::read_record_ref(device, kAvailabilityLayout, info);
}

morvane_hid_feature_resource_availability morvane_get_resource_availability(
    morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    morvane_hid_feature_resource_availability info;
    morvane_get_resource_availability_ref(device, &info);
    return info;
}

}  // extern "C"
