/*
 * Turns a system error code into a message. trimmed_error_text drops one final line end from the
 * port's text. morvane_report_windows_error sets that text as the last error and logs it as a
 * warning under the caller's function, file and line.
 */
#include "drivers/windows/windows_error.h"

#include "base/log.h"
#include "drivers/windows/system_port.h"

namespace morvane::windows {

std::string trimmed_error_text(uint32_t code) {
    std::string text = port().error_text(code);
    // Only one terminator goes: "abc\r\n" becomes "abc", and "abc\n" becomes "abc". An empty text
    // stays empty, and inner line ends are kept.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace morvane::windows

extern "C" {

void morvane_report_windows_error(const char *function, const char *file, int line) {
    // The code first: anything called on the way may change it.
    const uint32_t code = morvane::windows::port().last_error();
    const std::string text = morvane::windows::trimmed_error_text(code);
    morvane_report_error_internal("Windows reported an error (%i): %s", static_cast<int>(code),
                                  text.c_str());
    morvane_debug_report_message(function, file, line, MORVANE_DEBUG_LEVEL_WARNING,
                                 "Windows reported an error (%i): %s", static_cast<int>(code),
                                 text.c_str());
}

}  // extern "C"
