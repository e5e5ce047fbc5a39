// The device identifier: the MD5 digest of the 2048 error-correction
// table bytes (the report id is not hashed), raw, in digest order, in a
// block of malloc that morvane_free_device_uuid (device layer) frees.
#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-identity.h"
#include "reports/md5.h"

namespace {

constexpr size_t kUuidLength = morvane::reports::kMd5Length;

}  // namespace

extern "C" {

uint8_t *morvane_get_device_uuid(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    const morvane_hid_feature_error_correction_table table =
        morvane_get_error_correction_table(device);
    if (table.report_id == 0)
        return nullptr;
    auto *uuid = static_cast<uint8_t *>(std::malloc(kUuidLength));
    if (uuid == nullptr)
        return nullptr;
    if (!morvane::reports::md5(table.data, sizeof table.data, uuid)) {
        std::free(uuid);
        return nullptr;
    }
    return uuid;
}

void morvane_print_device_uuid(uint8_t *uuid) {
    MORVANE_FUNCTION_SCOPE();
    std::printf("Device UUID:\n");
    if (uuid == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    std::printf("   uuid = %02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x\n",
                uuid[0], uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8],
                uuid[9], uuid[10], uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
}

}  // extern "C"
