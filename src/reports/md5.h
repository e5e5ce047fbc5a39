// MD5 digests through the system's cryptography (OpenSSL's libcrypto on
// Linux, CNG on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::reports {

inline constexpr size_t kMd5Length = 16;

// Writes the 16-byte digest of the bytes into out; false when the system
// could not compute it.
bool md5(const uint8_t *data, size_t length, uint8_t *out);

}  // namespace morvane::reports
