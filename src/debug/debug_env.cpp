// Configuration of the debug module from the environment, read once at start,
// and the tokens of the log and trace file names.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "debug/debug_file.h"
#include "debug/debug_state.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug {
namespace {

// morvane_debug_file_sub fills the tokens, e.g. label "app" in process 42 gives
// "morvane-debug-app-42.log".
constexpr const char *kDefaultDebugFile = "morvane-debug-${label}-${pid}.log";
constexpr const char *kDefaultTraceFile = "morvane-trace-${label}-${pid}.pcap";

struct LevelName {
    const char *upper;
    const char *lower;
    morvane_debug_level level;
};

// Only all-upper or all-lower spellings match; "Info" matches neither and leaves the default.
constexpr std::array<LevelName, 8> kLevelNames{{
    {"ALL", "all", MORVANE_DEBUG_LEVEL_ALL},
    {"FINEST", "finest", MORVANE_DEBUG_LEVEL_FINEST},
    {"FINER", "finer", MORVANE_DEBUG_LEVEL_FINER},
    {"FINE", "fine", MORVANE_DEBUG_LEVEL_FINE},
    {"INFO", "info", MORVANE_DEBUG_LEVEL_INFO},
    {"WARNING", "warning", MORVANE_DEBUG_LEVEL_WARNING},
    {"SEVERE", "severe", MORVANE_DEBUG_LEVEL_SEVERE},
    {"NONE", "none", MORVANE_DEBUG_LEVEL_NONE},
}};

// The words that switch logging or tracing on; anything else means off.
bool is_on_word(const char *value) {
    // Only whole, exact strings match, so "On" or " yes" mean off.
    static constexpr std::array<std::string_view, 7> kOn{"true", "TRUE", "1", "yes",
                                                         "YES",  "on",   "ON"};
    if (value == nullptr)
        return false;
    for (std::string_view word : kOn)
        if (word == value)
            return true;
    return false;
}

// The caller owns the malloc'd copy; the result is null when there is no memory. text must not be
// null.
char *duplicate(const char *text) {
    size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Spreads every bit of `value` over the whole result.
uint64_t mixed(uint64_t value) {
    value += 0x9e3779b97f4a7c15u;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// Nine decimal digits for "${random}". Two runs started together must not
// write one file, so the digits come from the system's random source, or
// where it has none from the process id, the clock and a count of the
// calls; never from the C library's generator, which nobody may have
// seeded and every process starts alike.
void random_digits(char (&digits)[10]) {
    // Makes two calls in the same clock tick differ when there is no system source.
    static std::atomic<uint64_t> calls{0};
    uint64_t bits = 0;
    if (!system_random_bits(bits)) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
        bits = mixed(mixed(static_cast<uint64_t>(morvane_debug_get_current_process_id())) ^
                     mixed(static_cast<uint64_t>(now.count())) ^
                     static_cast<uint64_t>(since_boot.count()) ^ calls.fetch_add(1));
    }
    // The remainder keeps nine digits and %09 pads them with zeros, e.g. 4217 gives "000004217";
    // the array holds those nine and the zero.
    std::snprintf(digits, sizeof digits, "%09llu",
                  static_cast<unsigned long long>(bits % 1000000000u));
}

// A set variable wins even when its value is empty. The copy passes to morvane_debug_file_sub,
// which owns it from then on and may return another buffer.
char *file_name_from_env(const char *variable, const char *fallback) {
    const char *value = std::getenv(variable);
    char *name = duplicate(value != nullptr ? value : fallback);
    return name != nullptr ? morvane_debug_file_sub(name) : nullptr;
}

}  // namespace

void read_env_debug_path_locked() {
    ModuleState &s = state();
    // A folder already set is kept, so logging and tracing, which both call this, share one
    // folder.
    if (s.debugPath != nullptr)
        return;
    s.debugPath = debug_folder_from_env();
}

void read_env_debug_level_locked() {
    ModuleState &s = state();
    // ALL is the result when the variable is absent or no name matches.
    s.debugLevel = MORVANE_DEBUG_LEVEL_ALL;
    const char *value = std::getenv("MORVANE_DEBUG_LEVEL");
    if (value == nullptr)
        return;
    for (const LevelName &name : kLevelNames) {
        if (std::strcmp(value, name.upper) == 0 || std::strcmp(value, name.lower) == 0) {
            s.debugLevel = name.level;
            return;
        }
    }
}

void read_env_debug_file_locked() {
    ModuleState &s = state();
    // The old name is freed first, so reading again replaces it and does not leak it.
    std::free(s.debugFile);
    s.debugFile = file_name_from_env("MORVANE_DEBUG_FILE", kDefaultDebugFile);
}

void read_env_trace_file_locked() {
    ModuleState &s = state();
    std::free(s.traceFile);
    s.traceFile = file_name_from_env("MORVANE_TRACE_FILE", kDefaultTraceFile);
}

void read_env_handlers_locked() {
    const char *value = std::getenv("MORVANE_DEBUG_HANDLERS");
    if (value == nullptr)
        value = "file";
    // An absent variable counts as "file". An empty value, or any value containing "file", e.g.
    // "console,file", adds the file handler. Any other value adds none.
    if (value[0] == '\0' || std::strstr(value, "file") != nullptr)
        add_handler_locked(&morvane_debug_file_handler);
}

void setup_locked() {
    ModuleState &s = state();
    s.debugEnabled = is_on_word(std::getenv("MORVANE_DEBUG"));
    if (s.debugEnabled) {
        read_env_debug_path_locked();
        read_env_debug_level_locked();
        read_env_debug_file_locked();
        read_env_handlers_locked();
    } else {
        // With debugging off, the level is forced to NONE, whatever MORVANE_DEBUG_LEVEL says.
        s.debugLevel = MORVANE_DEBUG_LEVEL_NONE;
    }

    const char *trace = std::getenv("MORVANE_TRACE");
    // Tracing follows MORVANE_DEBUG unless MORVANE_TRACE is set; then MORVANE_TRACE alone decides,
    // so MORVANE_DEBUG=1 with MORVANE_TRACE=0 logs without tracing.
    s.traceEnabled = trace != nullptr ? is_on_word(trace) : s.debugEnabled;
    if (s.traceEnabled) {
        read_env_debug_path_locked();
        read_env_trace_file_locked();
    }
}

}  // namespace morvane::debug

using morvane::debug::ExclusiveHold;

extern "C" {

// Each C entry point wraps one step in an exclusive hold; the _locked forms are for callers
// already inside one, as init is.
void morvane_read_env_debug_path(void) {
    ExclusiveHold hold;
    morvane::debug::read_env_debug_path_locked();
}

void morvane_read_env_debug_level(void) {
    ExclusiveHold hold;
    morvane::debug::read_env_debug_level_locked();
}

void morvane_read_env_debug_file(void) {
    ExclusiveHold hold;
    morvane::debug::read_env_debug_file_locked();
}

void morvane_read_env_trace_file(void) {
    ExclusiveHold hold;
    morvane::debug::read_env_trace_file_locked();
}

void morvane_read_env_handlers(void) {
    ExclusiveHold hold;
    morvane::debug::read_env_handlers_locked();
}

void morvane_debug_setup(void) {
    ExclusiveHold hold;
    morvane::debug::setup_locked();
}

// Takes ownership of file_name and returns the text to use from then on. Each token is replaced at
// its first match only, so a second "${pid}" stays as written.
char *morvane_debug_file_sub(char *file_name) {
    if (file_name == nullptr)
        return nullptr;
    char pid[16];
    std::snprintf(pid, sizeof pid, "%u",
                  static_cast<unsigned>(morvane_debug_get_current_process_id()));
    char *name = replace_token(file_name, "${pid}", pid);

    const char *label = morvane::debug::state().label;
    // The label is empty when none was given to init.
    name = replace_token(name, "${label}", label != nullptr ? label : "");

    // Random digits are made only when the token is present, so the random source is untouched
    // otherwise.
    if (name != nullptr && std::strstr(name, "${random}") != nullptr) {
        char digits[10];
        morvane::debug::random_digits(digits);
        name = replace_token(name, "${random}", digits);
    }
    return name;
}

// Replaces the first match only. On success it frees text and returns the new buffer. When there
// is no memory it returns text unchanged, with the token still in place, not null.
char *replace_token(char *text, const char *token, const char *replacement) {
    if (text == nullptr || token == nullptr || token[0] == '\0')
        return text;
    const char *found = std::strstr(text, token);
    if (found == nullptr)
        return text;
    if (replacement == nullptr)
        replacement = "";
    size_t before = static_cast<size_t>(found - text);
    size_t token_length = std::strlen(token);
    size_t replacement_length = std::strlen(replacement);
    size_t after = std::strlen(found + token_length);
    // For "a-${pid}.log" and "42": before is 2, the token is 6 and after is 4, so 2+2+4+1 bytes
    // hold "a-42.log".
    auto *result = static_cast<char *>(std::malloc(before + replacement_length + after + 1));
    if (result == nullptr)
        return text;
    std::memcpy(result, text, before);
    std::memcpy(result + before, replacement, replacement_length);
    // after+1 also copies the ending zero.
    std::memcpy(result + before + replacement_length, found + token_length, after + 1);
    std::free(text);
    return result;
}

}  // extern "C"
