// Outside text (a folder or file name from the environment, a path made of
// them) as the debug module shows it in a message on the standard error:
// short, and harmless to the terminal. The tools show outside text by the
// same rule (tools/common/shown_text.h), so this header stands alone.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace morvane::debug {

// The longest text shown() gives, "..." included.
inline constexpr size_t kShownLength = 80;

// `text` for a message: bytes that are not printable ASCII written as \xHH
// (an escape byte as \x1b) and a backslash as \\, so that the text "\x1b"
// never shows as an escape byte does; and, when that is longer than
// kShownLength characters, cut to its start followed by "..."; an escape
// is never split.
inline std::string shown(std::string_view text) {
    constexpr std::string_view kCut = "...";
    std::string result;
    size_t room_for_cut = 0;  // how much of `result` stays when it is cut
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char piece[5] = {c, '\0'};
        if (byte < 0x20 || byte > 0x7e)
            std::snprintf(piece, sizeof piece, "\\x%02x", byte);
        else if (c == '\\')
            piece[1] = '\\';
        const std::string_view add(piece);
        if (result.size() + add.size() > kShownLength) {
            result.resize(room_for_cut);
            return result += kCut;
        }
        result += add;
        if (result.size() + kCut.size() <= kShownLength)
            room_for_cut = result.size();
    }
    return result;
}

}  // namespace morvane::debug
