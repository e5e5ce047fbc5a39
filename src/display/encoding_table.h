// What the Windows build needs to decode text without ICU: the encoding
// names it knows, mapped to the system's code pages or to the UTF-16 and
// UTF-32 forms decoded here, and the step from UTF-16 units to code points.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morvane::display {

struct Encoding {
    enum class Kind { CodePage, Ascii, Utf16, Utf32 };
    Kind kind;
    uint32_t code_page;  // CodePage only
    bool big_endian;     // Utf16/Utf32: the order without a byte-order mark
    bool reads_bom;      // Utf16/Utf32: a leading mark sets the order and is dropped
};

// Names compare without regard to case, '-', '_' and spaces ("UTF-8",
// "utf8", "Shift_JIS"). Nothing for a name the table lacks.
std::optional<Encoding> find_encoding(const char *name);

// The bytes up to the first zero byte, the length the code-page converter
// gets: in every code page of the table a zero byte is the code point 0.
int32_t length_before_zero(const char *data, int32_t length);

// Appends the code points of UTF-16 units up to the first 0; false on an
// unpaired surrogate.
bool utf16_units_to_points(const uint16_t *units, size_t count, std::vector<int32_t> &points);

// The UTF-16 and UTF-32 forms, and ASCII. False on a truncated or illegal
// sequence.
bool decode_unicode_bytes(const Encoding &encoding, const uint8_t *data, size_t length,
                          std::vector<int32_t> &points);

}  // namespace morvane::display
