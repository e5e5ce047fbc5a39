/*
 * Computes an MD5 digest with Windows CNG: it opens the MD5 provider, creates a hash object on it,
 * hashes the whole input in one call and finishes into `out`. The && chain stops at the first
 * failing step, and two holders close whatever handles were opened on every return.
 */
#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <climits>

#include "reports/md5.h"

namespace morvane::reports {
namespace {

struct Algorithm {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~Algorithm() {
        if (handle != nullptr)
            BCryptCloseAlgorithmProvider(handle, 0);
    }
};

struct Hash {
    BCRYPT_HASH_HANDLE handle = nullptr;
    ~Hash() {
        if (handle != nullptr)
            BCryptDestroyHash(handle);
    }
};

// An NTSTATUS below zero is an error; success and informational codes are zero or above.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

bool md5(const uint8_t *data, size_t length, uint8_t *out) {
    // BCryptHashData takes a ULONG length, so a larger input would be cut short by the cast below.
    if (length > ULONG_MAX)
        return false;
    Algorithm algorithm;
    // Declared after the algorithm, so it is destroyed first: the hash goes before the provider it
    // was made from.
    Hash hash;
    return succeeded(
               BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_MD5_ALGORITHM, nullptr, 0)) &&
           succeeded(BCryptCreateHash(algorithm.handle, &hash.handle, nullptr, 0, nullptr, 0, 0)) &&
           succeeded(BCryptHashData(hash.handle, const_cast<PUCHAR>(data),
                                    static_cast<ULONG>(length), 0)) &&
           succeeded(BCryptFinishHash(hash.handle, out, kMd5Length, 0));
}

}  // namespace morvane::reports
