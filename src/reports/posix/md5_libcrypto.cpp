/*
 * Computes an MD5 digest through OpenSSL's EVP interface, returning false if any step fails or
 * fewer than 16 bytes come back; the unique_ptr frees the context on every path.
 */
#include <openssl/evp.h>

#include <memory>

#include "reports/md5.h"

namespace morvane::reports {
namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool md5(const uint8_t *data, size_t length, uint8_t *out) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    unsigned int written = 0;
    return context != nullptr && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1 &&
           EVP_DigestUpdate(context.get(), data, length) == 1 &&
           EVP_DigestFinal_ex(context.get(), out, &written) == 1 && written == kMd5Length;
}

}  // namespace morvane::reports
