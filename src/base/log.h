// Logging and failure reporting used by every module of the library.
#pragma once

#include <atomic>

#include "base/internal_api.h"
#include "base/last_error.h"
#include "morvane/morvane-debug.h"

namespace morvane::log {

// Lowest level any installed handler accepts; 700 while there is none. Read
// before anything is formatted, so a dropped record costs one comparison.
extern MORVANE_INTERNAL_API std::atomic<int> max_level;

inline bool enabled(int level) {
    return level >= max_level.load(std::memory_order_relaxed);
}

// Logs the entry of the enclosing function on construction and its exit on
// destruction, so every return path leaves its "<== Leaving Function" line.
class FunctionScope {
  public:
    FunctionScope(const char *function, const char *file, int line)
        : function_(function), file_(file), line_(line) {
        if (enabled(MORVANE_DEBUG_LEVEL_FINEST))
            morvane_debug_report_message(function_, file_, line_, MORVANE_DEBUG_LEVEL_FINEST,
                                         "==> Entering Function");
    }
    ~FunctionScope() {
        if (enabled(MORVANE_DEBUG_LEVEL_FINEST))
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

}  // namespace morvane::log

// The library function a record belongs to. MORVANE_FUNCTION_SCOPE declares
// a local of this name that hides this one, so a record written inside a
// lambda still names its library function rather than "operator()".
inline constexpr const char *morvane_scope_function_ = nullptr;

// One log record from the calling function's own location.
#define MORVANE_LOG(level, ...)                                                                    \
    do {                                                                                           \
        if (::morvane::log::enabled(level))                                                        \
            morvane_debug_report_message(                                                          \
                morvane_scope_function_ != nullptr ? morvane_scope_function_ : __func__, __FILE__, \
                __LINE__, (level), __VA_ARGS__);                                                   \
    } while (0)

// Entry and exit lines of the enclosing function at level 100.
#define MORVANE_FUNCTION_SCOPE() MORVANE_NAMED_FUNCTION_SCOPE(__func__)

// The same under another name: for a helper that does the work of the
// public function `name`, whose records it writes.
#define MORVANE_NAMED_FUNCTION_SCOPE(name)                                                   \
    static constexpr const char *morvane_scope_function_ = name;                             \
    ::morvane::log::FunctionScope morvane_function_scope_(morvane_scope_function_, __FILE__, \
                                                          __LINE__)

#define MORVANE_LOG_ENTER() MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "==> Entering Function")
#define MORVANE_LOG_LEAVE() MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "<== Leaving Function")

// A failure: the text goes into the last-error buffer, then the level-500
// line "Error reported: %s" follows with that text.
#define MORVANE_REPORT_ERROR(...)                                      \
    do {                                                               \
        morvane_report_error_internal(__VA_ARGS__);                    \
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Error reported: %s", \
                    morvane_get_last_error_internal());                \
    } while (0)
