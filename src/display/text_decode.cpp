// Decoding of text in any encoding the system's converters know (ICU on
// Linux, the system's code pages on Windows).
#include "display/text_decode.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/log.h"
#include "morvane/morvane-display.h"

namespace morvane::display {

CodePoints decode_text(const char *data, int32_t length, const char *encoding) {
    int32_t count = 0;
    return CodePoints(parse_string_encoding(data, length, encoding, &count));
}

}  // namespace morvane::display

extern "C" {

int32_t *parse_string_encoding(const char *data, int32_t dataLen, const char *encoding,
                               int32_t *charLen) {
    MORVANE_FUNCTION_SCOPE();
    if (charLen != nullptr)
        *charLen = 0;
    if (data == nullptr || dataLen < 0)
        return nullptr;
    try {
        std::vector<int32_t> points;
        if (!morvane::display::decode_into(data, dataLen, encoding, points))
            return nullptr;
        // Zero-terminated; the caller frees it with free().
        auto *result = static_cast<int32_t *>(std::calloc(points.size() + 1, sizeof(int32_t)));
        if (result == nullptr)
            return nullptr;
        std::copy(points.begin(), points.end(), result);
        if (charLen != nullptr)
            *charLen = static_cast<int32_t>(points.size());
        return result;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // extern "C"
