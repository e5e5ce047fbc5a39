// Decoding of text in any encoding ICU's converters know.
#include "display/text_decode.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <new>
#include <vector>

#include "base/log.h"
#include "morvane/morvane-display.h"

namespace morvane::display {

namespace {

struct CloseConverter {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

// Every code point up to the end of the bytes or up to a code point 0,
// whichever comes first. The first one is asked for even when there are no
// bytes, so an empty text fails as ICU reports it. Any status other than
// plain success, a warning included, fails the whole text. One pass only:
// the converter's state (shifts, windows) then always matches the bytes.
bool decode_into(const char *data, int32_t length, const char *encoding,
                 std::vector<int32_t> &points) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding, &status));
    if (status != U_ZERO_ERROR || converter == nullptr)
        return false;

    const char *source = data;
    const char *const limit = data + length;
    UChar32 point = 0;
    do {
        point = ucnv_getNextUChar(converter.get(), &source, limit, &status);
        if (status != U_ZERO_ERROR)
            return false;
        if (point != 0)
            points.push_back(point);
    } while (source < limit && point != 0);
    return true;
}

}  // namespace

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
