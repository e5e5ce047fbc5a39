// Size of a text in the device's font.
#include <cstring>

#include "base/log.h"
#include "display/text_decode.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-fonts.h"

namespace morvane::display {

namespace {

// Chooses which of the font's two measures `measure` hands back; decoding and font lookup are
// shared by both.
enum class Extent { Width, Height };

// 0 for a text that does not decode: the functions have no failure value,
// and nothing of such a text can be drawn.
unsigned int measure(const morvane_device *device, const char *data, int32_t length,
                     const char *encoding, Extent extent) {
    // A null result means the bytes did not decode in the named encoding, and then no font is
    // looked up at all.
    const CodePoints points = decode_text(data, length, encoding);
    if (points == nullptr)
        return 0;
    const morvane_enhanced_font *font = device_font(device);
    return extent == Extent::Width ? enhanced_get_string_width(font, points.get())
                                   : enhanced_get_string_height(font, points.get());
}

// A null text counts as length 0 here instead of reaching strlen.
int32_t length_of(const char *text) {
    return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
}

}  // namespace

}  // namespace morvane::display

using namespace morvane::display;

extern "C" {

// The plain forms measure a zero-terminated text as UTF-8, so only the bytes before its first zero
// byte count.
unsigned int morvane_measure_text_width(morvane_device *device, const char *text) {
    MORVANE_FUNCTION_SCOPE();
    return measure(device, text, length_of(text), kUtf8, Extent::Width);
}

unsigned int morvane_measure_text_height(morvane_device *device, const char *text) {
    MORVANE_FUNCTION_SCOPE();
    return measure(device, text, length_of(text), kUtf8, Extent::Height);
}

// The encoded forms take an explicit byte count, so the data may hold zero bytes. A failed decode
// yields 0, so a 0 result cannot tell a failure apart from a text that measures 0.
unsigned int morvane_measure_text_width_encoding(morvane_device *device, const char *data,
                                                 int32_t dataLen, const char *encoding) {
    MORVANE_FUNCTION_SCOPE();
    return measure(device, data, dataLen, encoding, Extent::Width);
}

unsigned int morvane_measure_text_height_encoding(morvane_device *device, const char *data,
                                                  int32_t dataLen, const char *encoding) {
    MORVANE_FUNCTION_SCOPE();
    return measure(device, data, dataLen, encoding, Extent::Height);
}

}  // extern "C"
