// Text decoding with ICU's converters.
#include <unicode/ucnv.h>

#include <memory>

#include "display/text_decode.h"

namespace morvane::display {
namespace {

struct CloseConverter {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

}  // namespace

// The first code point is asked for even when there are no bytes, so an
// empty text fails as ICU reports it. Any status other than plain success, a
// warning included, fails the whole text. One pass only: the converter's
// state (shifts, windows) then always matches the bytes.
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

}  // namespace morvane::display
