// Outside text in the tools' messages: cut, with unprintable bytes escaped.
#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::tools {
namespace {

TEST(ShownText, UnprintableBytesAreEscapedAndLongTextIsCutWithoutSplittingAnEscape) {
    const std::string a75(75, 'a');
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
    };
    for (const auto &c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace morvane::tools
