// Failures of system calls: the last-error text and a level-500 line.
#pragma once

#include <cstdint>
#include <string>

#include "base/log.h"

extern "C" {

// Sets the last error to "Windows reported an error (<code>): <text>" with
// the calling thread's last system code, and logs it under the caller.
void morvane_report_windows_error(const char *function, const char *file, int line);

}  // extern "C"

namespace morvane::windows {

// The system's text for a code without its final line end.
std::string trimmed_error_text(uint32_t code);

}  // namespace morvane::windows

#define MORVANE_REPORT_WINDOWS_ERROR()                                                     \
    morvane_report_windows_error(                                                          \
        morvane_scope_function_ != nullptr ? morvane_scope_function_ : __func__, __FILE__, \
        __LINE__)
