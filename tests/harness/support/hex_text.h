// Bytes as lower-case hexadecimal pairs separated by blanks ("01 1a ff"):
// the form in which hidapi_probe prints reports, and the tests' byte dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace morvane::test_support {

inline std::string hex_text(const uint8_t *bytes, size_t length) {
    std::string out;
    char item[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(item, sizeof item, i == 0 ? "%02x" : " %02x", bytes[i]);
        out += item;
    }
    return out;
}

}  // namespace morvane::test_support
