// The value of a benchmark option that counts something.
#pragma once

#include <cstdint>
#include <string>

namespace morvane::bench {

// A whole number from 1 to `most` written in decimal digits alone (no sign,
// no blanks, at most ten digits); `value` is left alone when it is not.
inline bool parse_count(const std::string &text, uint32_t most, uint32_t &value) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long number = std::stoull(text);
    if (number < 1 || number > most)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace morvane::bench
