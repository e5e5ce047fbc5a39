// One table of encodings and bytes, decoded alike by ICU (Linux) and by the
// system's code pages with the library's UTF-16/UTF-32 code (Windows).
// Where the two differ by design they are left out: ICU substitutes for
// broken sequences, and its alias warnings fail names such as
// "windows-1252"; the Windows build fails broken sequences and knows those
// names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "display/text_decode.h"
#include "morvane/morvane-display.h"

namespace {

using Points = std::vector<int32_t>;

struct Case {
    const char *encoding;
    std::string bytes;
    std::optional<Points> points;  // nothing: the text fails
};

std::optional<Points> decode(const Case &c) {
    int32_t count = 0;
    morvane::display::CodePoints decoded(parse_string_encoding(
        c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.encoding, &count));
    if (!decoded)
        return std::nullopt;
    return Points(decoded.get(), decoded.get() + count);
}

TEST(PortableTextDecode, EncodingsBytesAndCodePoints) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"UTF-8", "Pad", Points{'P', 'a', 'd'}},
        {"utf-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"s, Points{0xE9, 0x20AC, 0x1F600}},
        {"UTF-8", "ab\0cd"s, Points{'a', 'b'}},
        {"UTF-8", "", std::nullopt},
        {"ISO-8859-1", "\xe9\xff"s, Points{0xE9, 0xFF}},
        {"US-ASCII", "ok", Points{'o', 'k'}},
        {"UTF-16LE", "A\0\x3d\xd8\x00\xde"s, Points{'A', 0x1F600}},
        {"UTF-16BE", "\0A\0B"s, Points{'A', 'B'}},
        {"UTF-16",
         "\xff\xfe"
         "A\0"s,
         Points{'A'}},
        {"UTF-16", "\0A"s, Points{'A'}},
        {"UTF-32LE", "A\0\0\0\x00\xf6\x01\0"s, Points{'A', 0x1F600}},
        {"no-such-encoding", "abc", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Points> got = decode(c);
        ASSERT_EQ(got.has_value(), c.points.has_value())
            << c.encoding << " " << ::testing::PrintToString(c.bytes);
        if (got) {
            EXPECT_EQ(*got, *c.points) << c.encoding;
        }
    }
}

}  // namespace
