/*
 * Converts between C byte strings and Java's UTF-16 strings by hand instead of through the JNI
 * modified-UTF-8 functions. Incoming bytes decode as strict UTF-8, and one bad sequence makes the
 * whole string fall back to one char per byte. Outgoing Java text is encoded as standard UTF-8,
 * with surrogate pairs joined into four-byte sequences and lone surrogates replaced.
 */
#include "jni/jni_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace morvane::jni {

namespace {

// Decodes strict UTF-8 (no overlongs, no surrogates, at most U+10FFFF)
// into UTF-16; false when the bytes are not such UTF-8.
bool decode_utf8(const unsigned char *bytes, size_t length, std::vector<jchar> &out) {
    for (size_t i = 0; i < length;) {
        const unsigned char lead = bytes[i];
        uint32_t code = 0;
        size_t extra = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            code = lead & 0x1f;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            code = lead & 0x0f;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Every continuation byte must lie inside the buffer: with length 2 and a three-byte lead
        // at index 1, 1 + 2 >= 2 rejects it.
        if (i + extra >= length && extra != 0)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlongs show up as a code below the form's minimum: E0 80 80 decodes to 0, under
        // 0x800.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        // A supplementary code point splits into a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<jchar>(0xd800 + (code >> 10)));
            out.push_back(static_cast<jchar>(0xdc00 + (code & 0x3ff)));
        } else {
            out.push_back(static_cast<jchar>(code));
        }
        i += extra + 1;
    }
    return true;
}

// Callers pass at most U+10FFFF; U+00E9 becomes C3 A9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is
// 0x29.
void append_utf8(std::string &out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

}  // namespace

bool is_ascii(const char *text) {
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

jstring new_string(JNIEnv *env, const char *bytes, size_t max) {
    if (bytes == nullptr)
        bytes = "";
    // The length ends at the first zero byte or at max, whichever comes first.
    const size_t length = strnlen(bytes, max);
    const auto *raw = reinterpret_cast<const unsigned char *>(bytes);
    std::vector<jchar> utf16;
    // UTF-16 never needs more units than the UTF-8 had bytes, and the fallback uses exactly one
    // unit per byte, so one reservation covers both.
    utf16.reserve(length);
    if (!decode_utf8(raw, length, utf16)) {
        // assign discards any units the failed decode already pushed.
        utf16.assign(raw, raw + length);  // ISO-8859-1: each byte is its code point
    }
    return env->NewString(utf16.data(), static_cast<jsize>(utf16.size()));
}

std::optional<std::string> utf8_of(JNIEnv *env, jstring string) {
    if (string == nullptr)
        return std::nullopt;
    const jsize length = env->GetStringLength(string);
    std::vector<jchar> utf16(static_cast<size_t>(length));
    env->GetStringRegion(string, 0, length, utf16.data());
    if (env->ExceptionCheck())
        return std::nullopt;
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t code = utf16[i];
        if (code >= 0xd800 && code <= 0xdbff && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 &&
            utf16[i + 1] <= 0xdfff) {
            // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            code = 0x10000 + ((code - 0xd800) << 10) + (utf16[i + 1] - 0xdc00);
            ++i;
        } else if (code >= 0xd800 && code <= 0xdfff) {
            // A surrogate without its partner becomes U+FFFD, written as three bytes.
            code = 0xfffd;
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace morvane::jni
