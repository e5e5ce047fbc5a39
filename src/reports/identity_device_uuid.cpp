// The device identifier: the MD5 digest of the 2048 error-correction
// table bytes (the report id is not hashed), raw, in digest order.
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/log.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-identity.h"

namespace {

constexpr size_t kUuidLength = 16;

struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

bool md5(const uint8_t *data, size_t length, uint8_t *out) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    unsigned int written = 0;
    return context != nullptr && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1 &&
           EVP_DigestUpdate(context.get(), data, length) == 1 &&
           EVP_DigestFinal_ex(context.get(), out, &written) == 1 && written == kUuidLength;
}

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
    if (!md5(table.data, sizeof table.data, uuid)) {
        std::free(uuid);
        return nullptr;
    }
    return uuid;
}

void morvane_free_device_uuid(uint8_t *uuid) {
    MORVANE_FUNCTION_SCOPE();
    std::free(uuid);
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
