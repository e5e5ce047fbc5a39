// Text handed to the drawing and measuring functions, decoded into the
// zero-terminated code points the fonts take.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "morvane/morvane-device.h"
#include "morvane/morvane-fonts.h"

namespace morvane::display {

// The name of the converter the UTF-8 forms use.
inline constexpr const char *kUtf8 = "utf-8";

struct FreeCodePoints {
    void operator()(int32_t *points) const { std::free(points); }
};
using CodePoints = std::unique_ptr<int32_t[], FreeCodePoints>;

// Every code point of the bytes up to the end or up to a code point 0,
// whichever comes first, appended to points. An empty text, an unknown
// encoding and any byte sequence that does not convert cleanly fail the
// whole text. The platform's converters (posix/ or windows/).
bool decode_into(const char *data, int32_t length, const char *encoding,
                 std::vector<int32_t> &points);

// parse_string_encoding with ownership; null when the text does not decode.
CodePoints decode_text(const char *data, int32_t length, const char *encoding);

// The font text is measured and drawn with: the one open attached to the
// device. A record that was never opened has none yet; it gets the default
// font rather than a null dereference.
inline const morvane_enhanced_font *device_font(const morvane_device *device) {
    return device->font != nullptr ? static_cast<const morvane_enhanced_font *>(device->font)
                                   : &morvane_default;
}

}  // namespace morvane::display
