// Text decoding with the system's code pages; the UTF-16 and UTF-32 forms
// are decoded by the library itself. Any conversion failure fails the text.
#include <windows.h>

#include "display/encoding_table.h"
#include "display/text_decode.h"

namespace morvane::display {

bool decode_into(const char *data, int32_t length, const char *encoding,
                 std::vector<int32_t> &points) {
    const std::optional<Encoding> found = find_encoding(encoding);
    if (!found || length == 0)
        return false;
    if (found->kind != Encoding::Kind::CodePage)
        return decode_unicode_bytes(*found, reinterpret_cast<const uint8_t *>(data),
                                    static_cast<size_t>(length), points);
    const int32_t used = length_before_zero(data, length);
    if (used == 0)
        return true;  // the text starts with the code point 0
    const int units =
        MultiByteToWideChar(found->code_page, MB_ERR_INVALID_CHARS, data, used, nullptr, 0);
    if (units <= 0)
        return false;
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    if (MultiByteToWideChar(found->code_page, MB_ERR_INVALID_CHARS, data, used, wide.data(),
                            units) != units)
        return false;
    static_assert(sizeof(wchar_t) == sizeof(uint16_t));
    return utf16_units_to_points(reinterpret_cast<const uint16_t *>(wide.data()), wide.size(),
                                 points);
}

}  // namespace morvane::display
