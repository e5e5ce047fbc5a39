// Outside text, harmless to a terminal and short, for the module's messages.
#include "debug/shown_text.h"

#include <cstdio>

namespace morvane::debug {

std::string shown(std::string_view text) {
    constexpr std::string_view kCut = "...";
    std::string result;
    size_t room_for_cut = 0;  // how much of `result` stays when it is cut
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char piece[5] = {c, '\0'};
        if (byte < 0x20 || byte > 0x7e)
            std::snprintf(piece, sizeof piece, "\\x%02x", byte);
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
