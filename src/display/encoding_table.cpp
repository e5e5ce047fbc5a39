/*
 * Turns encoding names into Encoding descriptors and decodes ASCII, UTF-16 and UTF-32 bytes into
 * code points. find_encoding normalises a name and scans a fixed alias table, so spelling variants
 * land on one entry; code-page entries carry only a page number, while the Unicode kinds carry a
 * default byte order and whether a leading byte-order mark may override it. decode_unicode_bytes
 * and utf16_units_to_points share the surrogate tests, append to the caller's vector, and stop at
 * the first zero unit with true. A false return can leave points that were already appended in the
 * vector.
 */
#include "display/encoding_table.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane::display {
namespace {

using Kind = Encoding::Kind;

// name must already be in normalised form, since lookup compares it with the normalised key; an
// entry with upper case or a hyphen would never match.
struct Alias {
    std::string_view name;  // normalised: lower case, letters and digits only
    Encoding encoding;
};

// Code-page entries leave both byte-order flags false, since those only mean something for Utf16
// and Utf32.
constexpr Encoding page(uint32_t number) {
    return {Kind::CodePage, number, false, false};
}

// Scanned linearly and the first match wins; several names share one entry's value, e.g. "latin1"
// and "iso88591" both give page 28591. The plain "utf16"/"utf32" entries default to big-endian and
// honour a mark, while the be/le forms fix the order and ignore it.
constexpr Alias kAliases[] = {
    {"utf8", page(65001)},
    {"usascii", {Kind::Ascii, 0, false, false}},
    {"ascii", {Kind::Ascii, 0, false, false}},
    {"iso88591", page(28591)},
    {"latin1", page(28591)},
    {"iso88592", page(28592)},
    {"iso88593", page(28593)},
    {"iso88594", page(28594)},
    {"iso88595", page(28595)},
    {"iso88596", page(28596)},
    {"iso88597", page(28597)},
    {"iso88598", page(28598)},
    {"iso88599", page(28599)},
    {"iso885913", page(28603)},
    {"iso885915", page(28605)},
    {"latin9", page(28605)},
    {"windows1250", page(1250)},
    {"windows1251", page(1251)},
    {"windows1252", page(1252)},
    {"windows1253", page(1253)},
    {"windows1254", page(1254)},
    {"windows1255", page(1255)},
    {"windows1256", page(1256)},
    {"windows1257", page(1257)},
    {"windows1258", page(1258)},
    {"cp1250", page(1250)},
    {"cp1251", page(1251)},
    {"cp1252", page(1252)},
    {"cp1253", page(1253)},
    {"cp1254", page(1254)},
    {"cp1255", page(1255)},
    {"cp1256", page(1256)},
    {"cp1257", page(1257)},
    {"cp1258", page(1258)},
    {"shiftjis", page(932)},
    {"sjis", page(932)},
    {"windows31j", page(932)},
    {"cp932", page(932)},
    {"ms932", page(932)},
    {"gbk", page(936)},
    {"cp936", page(936)},
    {"gb2312", page(936)},
    {"big5", page(950)},
    {"cp950", page(950)},
    {"euckr", page(949)},
    {"cp949", page(949)},
    {"eucjp", page(20932)},
    {"koi8r", page(20866)},
    {"koi8u", page(21866)},
    {"ibm437", page(437)},
    {"cp437", page(437)},
    {"ibm850", page(850)},
    {"cp850", page(850)},
    {"utf16", {Kind::Utf16, 0, true, true}},
    {"utf16be", {Kind::Utf16, 0, true, false}},
    {"utf16le", {Kind::Utf16, 0, false, false}},
    {"utf32", {Kind::Utf32, 0, true, true}},
    {"utf32be", {Kind::Utf32, 0, true, false}},
    {"utf32le", {Kind::Utf32, 0, false, false}},
};

// Drops only '-', '_' and spaces and lower-cases the rest, so "Shift_JIS" becomes "shiftjis", but
// "utf.8" keeps its dot and matches nothing.
std::string normalise(const char *name) {
    std::string out;
    for (const char *c = name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '-' || byte == '_' || byte == ' ')
            continue;
        out.push_back(static_cast<char>(std::tolower(byte)));
    }
    return out;
}

bool is_high_surrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Assembles size bytes into one value, e.g. bytes 12 34 give 0x1234 big-endian and 0x3412
// little-endian; size is 2 or 4 here, so the value fits in 32 bits.
uint32_t read_unit(const uint8_t *p, size_t size, bool big_endian) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const size_t index = big_endian ? i : size - 1 - i;
        value = (value << 8) | p[index];
    }
    return value;
}

// Reads the leading byte-order mark of a form that honours one.
size_t consume_bom(const Encoding &encoding, const uint8_t *data, size_t length, size_t size,
                   bool &big_endian) {
    // With no mark read, big_endian keeps the default the caller set from the Encoding.
    if (!encoding.reads_bom || length < size)
        return 0;
    // Big-endian is tried first: for UTF-16, FE FF reads as 0xFEFF this way and FF FE reads as
    // 0xFEFF only little-endian; for UTF-32, 00 00 FE FF and FF FE 00 00 behave the same way.
    if (read_unit(data, size, true) == 0xFEFF) {
        big_endian = true;
        return size;
    }
    if (read_unit(data, size, false) == 0xFEFF) {
        big_endian = false;
        return size;
    }
    return 0;
}

}  // namespace

// A null name gives nullopt instead of being read.
std::optional<Encoding> find_encoding(const char *name) {
    if (name == nullptr)
        return std::nullopt;
    const std::string key = normalise(name);
    for (const Alias &alias : kAliases)
        if (alias.name == key)
            return alias.encoding;
    return std::nullopt;
}

// Index of the first zero byte within length, or length when none, e.g. "ab\0c" with 4 gives 2.
int32_t length_before_zero(const char *data, int32_t length) {
    const void *zero = std::memchr(data, 0, static_cast<size_t>(length));
    return zero == nullptr ? length : static_cast<int32_t>(static_cast<const char *>(zero) - data);
}

// A pair combines as 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00): D83D DE00 gives 0x10000 +
// 0xF400 + 0x200 = 0x1F600.
bool utf16_units_to_points(const uint16_t *units, size_t count, std::vector<int32_t> &points) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = units[i];
        if (unit == 0)
            return true;
        if (is_low_surrogate(unit))
            return false;
        if (!is_high_surrogate(unit)) {
            points.push_back(static_cast<int32_t>(unit));
            continue;
        }
        // A high surrogate as the last unit, or followed by anything but a low one, is unpaired.
        if (i + 1 >= count || !is_low_surrogate(units[i + 1]))
            return false;
        const uint32_t low = units[++i];
        points.push_back(static_cast<int32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
    }
    return true;
}

bool decode_unicode_bytes(const Encoding &encoding, const uint8_t *data, size_t length,
                          std::vector<int32_t> &points) {
    // Empty input is refused for every kind, not treated as empty text.
    if (length == 0)
        return false;
    if (encoding.kind == Kind::Ascii) {
        // ASCII stops at the first zero byte or the end and refuses any byte above 0x7F.
        for (size_t i = 0; i < length && data[i] != 0; ++i) {
            if (data[i] > 0x7F)
                return false;
            points.push_back(data[i]);
        }
        return true;
    }
    // Unit width in bytes: 2 for Utf16, 4 for Utf32.
    const size_t size = encoding.kind == Kind::Utf16 ? 2 : 4;
    bool big_endian = encoding.big_endian;
    size_t at = consume_bom(encoding, data, length, size, big_endian);
    // Input that is only a mark gives false; without a mark at stays 0, which cannot equal the
    // nonzero length.
    if (at == length)
        return false;  // a mark alone is no text
    while (at < length) {
        // A trailing partial unit fails, e.g. 5 bytes of UTF-16 leave 1 byte after two units.
        if (length - at < size)
            return false;
        uint32_t value = read_unit(data + at, size, big_endian);
        at += size;
        // A zero unit ends the text; bytes after it are not examined.
        if (value == 0)
            return true;
        if (size == 4) {
            // UTF-32 has no pairs, so surrogate values and values above 0x10FFFF are illegal on
            // their own.
            if (value > 0x10FFFF || is_high_surrogate(value) || is_low_surrogate(value))
                return false;
        } else if (is_low_surrogate(value)) {
            return false;
        } else if (is_high_surrogate(value)) {
            // A UTF-16 high surrogate needs a whole low unit right after it.
            if (length - at < size)
                return false;
            const uint32_t low = read_unit(data + at, size, big_endian);
            if (!is_low_surrogate(low))
                return false;
            at += size;
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        }
        points.push_back(static_cast<int32_t>(value));
    }
    return true;
}

}  // namespace morvane::display
