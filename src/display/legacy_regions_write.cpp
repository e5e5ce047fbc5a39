// Writing legacy regions: set (112), update (113) and delete (114); their
// commit (115) is in reports/content_commits.cpp.
#include <array>
#include <memory>

#include "base/log.h"
#include "device/feature_access.h"
#include "device/region_table.h"
#include "display/legacy_region_codec.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-status.h"
#include "reports/report_layout.h"

namespace {

constexpr uint8_t kSetRegionReport = 112;
constexpr uint8_t kUpdateRegionReport = 113;
constexpr uint8_t kDeleteRegionReport = 114;
constexpr int kRegionInterlockPolls = 100;

// The longest set-region report: a caption length of 255.
constexpr size_t kMaxSetRegionLength = 255 + morvane::regions::kRecordFixedLength + 1;

using Update = morvane_hid_feature_region_update;
using morvane::report::flag_at;
using morvane::report::le32_at;
using morvane::report::u8_at;
// Fields start at byte 1 because byte 0 holds the report id: region number, two flag bits in byte
// 2, a reserved byte, the foreground colour in bytes 4-7 and a 32-bit reserved value in bytes
// 8-11, 12 bytes in all.
constexpr morvane::report::Field kUpdateFields[] = {
    {"region_number", MORVANE_MEMBER(Update, region_number), u8_at(1)},
    {"function_enable", MORVANE_MEMBER(Update, function_enable), flag_at(2, 0)},
    {"visible", MORVANE_MEMBER(Update, visible), flag_at(2, 1)},
    {"reserved1", MORVANE_MEMBER(Update, reserved1), u8_at(3)},
    {"foreground red", MORVANE_MEMBER(Update, color_foreground.red), u8_at(4)},
    {"foreground green", MORVANE_MEMBER(Update, color_foreground.green), u8_at(5)},
    {"foreground blue", MORVANE_MEMBER(Update, color_foreground.blue), u8_at(6)},
    {"foreground alpha", MORVANE_MEMBER(Update, color_foreground.alpha), u8_at(7)},
    {"reserved2", MORVANE_MEMBER(Update, reserved2), le32_at(8)},
};
constexpr size_t kUpdateLength = 12;

struct FreeTable {
    void operator()(morvane_device_region_info *table) const {
        morvane::regions::free_table(table);
    }
};

// Region numbers are 1-based: 0 is always refused, and a device with a region count of 0 refuses
// every number.
bool in_bounds(const morvane_device *device, unsigned number) {
    return number >= 1 && number <= device->display_info.region_count;
}

}  // namespace

extern "C" {

morvane_error_code morvane_set_region(morvane_device *device, morvane_device_region_info *region) {
    MORVANE_FUNCTION_SCOPE();
    const uint8_t count = device->display_info.region_count;
    const uint8_t caption_length = device->display_info.max_caption_length;
    const uint8_t number = region->common.region_number;
    if (!in_bounds(device, number)) {
        MORVANE_REPORT_ERROR("Region number was out of bounds, min: 1, max: %u, specified: %u\n",
                             static_cast<unsigned>(count), static_cast<unsigned>(number));
        return MORVANE_CODE_ERROR;
    }

    std::array<uint8_t, kMaxSetRegionLength> buffer{};
    // The record plus the report id byte, e.g. caption length 16 gives 45 + 1 = 46 bytes.
    const size_t length = morvane::regions::record_length(caption_length) + 1;
    buffer[0] = kSetRegionReport;
    // The buffer is value-initialised to zeros, as encode_region requires of the wire bytes it
    // does not write.
    morvane::regions::encode_region(*region, caption_length, buffer.data() + 1);

    // The device's new table is allocated before anything is sent, so a
    // region the pad took always reaches the device's copy.
    std::unique_ptr<morvane_device_region_info, FreeTable> spare(
        morvane::regions::allocate_table(count));
    if (spare == nullptr) {
        MORVANE_REPORT_ERROR("Unable to allocate the region table.");
        return MORVANE_CODE_ERROR;
    }

    if (!wait_for_interlock(device, kRegionInterlockPolls, INTERLOCK_REGION))
        return MORVANE_CODE_ERROR;
    if (morvane_hid_set_feature_report(device, buffer.data(), length) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    // store_device_slot takes ownership of the spare table; on a failed send the unique_ptr frees
    // it instead.
    morvane::regions::store_device_slot(device, count, *region, spare.release());
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_update_region(morvane_device *device,
                                         morvane_hid_feature_region_update *update) {
    MORVANE_FUNCTION_SCOPE();
    if (update == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_update_region was null.");
        return MORVANE_CODE_ERROR;
    }
    if (!in_bounds(device, update->region_number)) {
        MORVANE_REPORT_ERROR("Region number out of bounds.");
        return MORVANE_CODE_ERROR;
    }
    std::array<uint8_t, kUpdateLength> buffer{};
    morvane::report::encode(kUpdateFields, update, buffer.data());
    // Byte 0 is outside every update field, so setting the id after encode leaves both intact.
    buffer[0] = kUpdateRegionReport;
    return morvane_hid_set_feature_report(device, buffer.data(), buffer.size()) ==
                   MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

morvane_error_code morvane_delete_region(morvane_device *device, uint8_t region) {
    MORVANE_FUNCTION_SCOPE();
    if (!in_bounds(device, region)) {
        MORVANE_REPORT_ERROR("Region number out of bounds.");
        return MORVANE_CODE_ERROR;
    }
    if (!wait_for_interlock(device, kRegionInterlockPolls, INTERLOCK_REGION))
        return MORVANE_CODE_ERROR;
    // The delete report is just the id followed by the 1-based region number.
    uint8_t buffer[2] = {kDeleteRegionReport, region};
    return morvane_hid_set_feature_report(device, buffer, sizeof buffer) == MORVANE_CODE_SUCCESS
               ? MORVANE_CODE_SUCCESS
               : MORVANE_CODE_ERROR;
}

}  // extern "C"
