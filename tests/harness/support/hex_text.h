// Bytes as hexadecimal pairs separated by blanks ("01 1a ff"): the form in
// which hidapi_probe prints reports, and the tests' byte dumps (upper case
// where they compare with a trace's or a message's text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane::test_support {

enum class HexCase { Lower, Upper };

inline std::string hex_text(const uint8_t *bytes, size_t length, HexCase letters = HexCase::Lower) {
    const char *digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        if (i != 0)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

}  // namespace morvane::test_support
