// Outside text in the tools' messages: cut, with unprintable bytes and the
// backslash escaped.
#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::tools {
namespace {

TEST(ShownText, UnprintableBytesAreEscapedAndLongTextIsCutWithoutSplittingAnEscape) {
    const std::string a75(75, 'a');
    const std::string a76(76, 'a');
    std::string escapes19;
    for (int i = 0; i < 19; ++i) escapes19 += "\\x1b";
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"input 0 02", "input 0 02"},
        {std::string("\x1b[2J\r\n\t\0\x7f\xc3\xbc", 11),
         "\\x1b[2J\\x0d\\x0a\\x09\\x00\\x7f\\xc3\\xbc"},
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(77, 'x') + "..."},
        {std::string(10 << 20, 'x'), std::string(77, 'x') + "..."},
        {a75 + "\x01" + "b", a75 + "\\x01b"},
        {a75 + "\x01" + "bc", a75 + "..."},
        {std::string(20, '\x1b') + "x", escapes19 + "..."},
        {"C:\\pads\\x1b", "C:\\\\pads\\\\x1b"},
        {a75 + "\\b", a75 + "\\\\b"},
        {a76 + "\\bcd", a76 + "..."},
    };
    for (const auto &c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.shown;
}

// A name holding an escape byte and one holding the text "\x1b" are two
// names, and are shown as two.
TEST(ShownText, EscapeByteAndItsTextShowDifferently) {
    EXPECT_EQ(shown("\x1b"), "\\x1b");
    EXPECT_EQ(shown("\\x1b"), "\\\\x1b");
}

}  // namespace
}  // namespace morvane::tools
