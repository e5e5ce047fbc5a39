// The server's log lines, written through the library's debug module (the
// label is "remote": the server starts the module before the library does).
#pragma once

#include "morvane/morvane-debug.h"

namespace morvane::standalone {

// Logs the entry of the enclosing function and, when it ends, its exit, at
// level 100.
class FunctionScope {
  public:
    FunctionScope(const char *function, const char *file, int line)
        : function_(function), file_(file), line_(line) {
        if (morvane_debug_would_log(MORVANE_DEBUG_LEVEL_FINEST))
            morvane_debug_report_message(function_, file_, line_, MORVANE_DEBUG_LEVEL_FINEST,
                                         "==> Entering Function");
    }
    ~FunctionScope() {
        if (morvane_debug_would_log(MORVANE_DEBUG_LEVEL_FINEST))
            morvane_debug_report_message(function_, file_, line_, MORVANE_DEBUG_LEVEL_FINEST,
                                         "<== Leaving Function");
    }
    FunctionScope(const FunctionScope &) = delete;
    FunctionScope &operator=(const FunctionScope &) = delete;

  private:
    const char *function_;
    const char *file_;
    int line_;
};

}  // namespace morvane::standalone

#define SERVER_LOG(level, ...)                                                                \
    do {                                                                                      \
        if (morvane_debug_would_log(level))                                                   \
            morvane_debug_report_message(__func__, __FILE__, __LINE__, (level), __VA_ARGS__); \
    } while (0)

#define SERVER_FUNCTION_SCOPE() \
    ::morvane::standalone::FunctionScope server_function_scope_(__func__, __FILE__, __LINE__)
