// Outside text (a folder or file name from the environment, a path made of
// them) as the debug module shows it in a message on the standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane::debug {

// The longest text shown() gives, "..." included.
inline constexpr size_t kShownLength = 80;

// `text` for a message: bytes that are not printable ASCII written as \xHH
// (an escape byte as \x1b), and, when that is longer than kShownLength
// characters, cut to its start followed by "..."; an escape is never split.
std::string shown(std::string_view text);

}  // namespace morvane::debug
