// Bytes as hexadecimal pairs separated by blanks ("01 1a ff"): the form in
// which hidapi_probe prints reports, and the tests' byte dumps (upper case
// where they compare with a trace's or a message's text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace morvane::test_support {

enum class HexCase { Lower, Upper };

inline std::string hex_text(const uint8_t *bytes, size_t length, HexCase letters = HexCase::Lower) {
    const char *first = letters == HexCase::Lower ? "%02x" : "%02X";
    const char *next = letters == HexCase::Lower ? " %02x" : " %02X";
    std::string out;
    char item[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(item, sizeof item, i == 0 ? first : next, bytes[i]);
        out += item;
    }
    return out;
}

}  // namespace morvane::test_support
