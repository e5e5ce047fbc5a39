// printf into a std::string, for the harness's texts (sysfs attributes,
// the simulated pad's refusals).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace morvane::test_support {

__attribute__((format(printf, 1, 2))) inline std::string format_text(const char *pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
    va_end(arguments);
    return text;
}

}  // namespace morvane::test_support
