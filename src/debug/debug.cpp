// The debug module: start, stop, the handler list and the log entry point.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "debug/debug_file.h"
#include "debug/debug_state.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-event.h"
#include "morvane/morvane-list.h"

namespace morvane::log {
// The lowest level any handler accepts, or NONE when there are no handlers. It is an atomic so it
// can be read without the module lock; init, destroy and recompute_max_level write it.
std::atomic<int> max_level{MORVANE_DEBUG_LEVEL_NONE};
}  // namespace morvane::log

namespace morvane::debug {
namespace {

// Room for one formatted message: at most 8190 characters and the zero.
constexpr size_t kMessageBytes = 8192;
// This is the size passed to vsnprintf, so a 10000-character message keeps only its first 8190
// characters and the buffer still ends in a zero.
constexpr size_t kMessageLimit = 8191;

// Depth of ModuleHolds on this thread, and whether this thread holds the
// lock exclusively; both make the holds re-entrant.
thread_local int t_hold_depth = 0;
// Set only between ExclusiveHold's lock and unlock. While it is set, a ModuleHold on the same
// thread neither counts nor takes the shared side of the lock this thread already holds.
thread_local bool t_exclusive = false;
// Set while this thread hands a record to the handlers: a handler that logs
// does not recurse into itself.
thread_local bool t_publishing = false;

// Frees the three configured texts and nulls them, so the next init starts from null and a
// repeated call frees nothing twice.
void free_texts(ModuleState &s) {
    std::free(s.debugPath);
    std::free(s.debugFile);
    std::free(s.traceFile);
    s.debugPath = nullptr;
    s.debugFile = nullptr;
    s.traceFile = nullptr;
}

// A handler gets the record only when the record's level is not below the handler's level and the
// handler's filter, if it has one, accepts it. Each handler's publish and then flush run before
// the next handler in the list sees the record.
void publish_to_handlers(morvane_list *handlers, morvane_debug_message *message) {
    for (morvane_list_item *item = handlers->first; item != nullptr; item = item->next) {
        auto *handler = static_cast<morvane_debug_handler *>(item->ptr);
        if (message->level < handler->level)
            continue;
        if (handler->filter != nullptr && handler->filter(handler, message) == 0)
            continue;
        if (handler->publish != nullptr)
            handler->publish(handler, message);
        if (handler->flush != nullptr)
            handler->flush(handler);
    }
}

}  // namespace

// Allocated on first use and never deleted, so the lock stays valid however late during program
// exit a log call comes.
ModuleLock &module_lock() {
    static auto *lock = new ModuleLock;
    return *lock;
}

// Allocated on first use and never deleted, for the same reason as the lock.
ModuleState &state() {
    static auto *s = new ModuleState;
    return *s;
}

// Must not be nested on one thread: unlike ModuleHold it keeps no depth count, and the inner
// destructor would clear t_exclusive while the outer hold still runs.
ExclusiveHold::ExclusiveHold() {
    module_lock().lock();
    t_exclusive = true;
}

ExclusiveHold::~ExclusiveHold() {
    t_exclusive = false;
    module_lock().unlock();
}

// Only the outermost hold on a thread takes the shared lock. Depth 0 to 1 locks and 1 to 2 only
// counts; the destructor unlocks when the depth falls back to 0.
ModuleHold::ModuleHold() {
    if (t_exclusive)
        return;
    if (t_hold_depth++ == 0) {
        module_lock().lock_shared();
        locked_ = true;
    }
}

// Does nothing under an exclusive hold, matching the constructor, which then neither counted nor
// locked.
ModuleHold::~ModuleHold() {
    if (t_exclusive)
        return;
    if (--t_hold_depth == 0 && locked_)
        module_lock().unlock_shared();
}

// The accessors below read state() with no lock of their own and rely on this hold for it.
bool ModuleHold::started() const {
    return state().initDone;
}
bool ModuleHold::debug_enabled() const {
    return state().initDone && state().debugEnabled;
}
bool ModuleHold::trace_enabled() const {
    return state().initDone && state().traceEnabled;
}
const char *ModuleHold::debug_folder() const {
    return state().debugPath;
}
const char *ModuleHold::debug_file_name() const {
    return state().debugFile;
}
const char *ModuleHold::trace_file_name() const {
    return state().traceFile;
}

// Returns an empty string when the module is not started, tracing is off or no trace name was
// read. Otherwise it joins folder and name, e.g. "/tmp" and "t.pcap" give "/tmp/t.pcap" with '/'
// as separator.
std::string ModuleHold::trace_file_path() const {
    const ModuleState &s = state();
    if (!s.initDone || !s.traceEnabled || s.traceFile == nullptr)
        return {};
    return join_path(s.debugPath, s.traceFile);
}

// Null before init and after destroy, because the mutex exists only between morvane_debug_init and
// morvane_debug_destroy.
morvane_mutex *ModuleHold::trace_lock() const {
    return state().initDone ? &state().traceLock : nullptr;
}

// A plain field; destroy closes this stream while holding traceLock.
FILE *ModuleHold::trace_handle() const {
    return state().traceHandle;
}
void ModuleHold::set_trace_handle(FILE *file) const {
    state().traceHandle = file;
}
bool ModuleHold::trace_refused() const {
    return state().traceRefused;
}
void ModuleHold::set_trace_refused() const {
    state().traceRefused = true;
}

// Takes the minimum over all handler levels, starting from NONE, so a missing or empty list stores
// NONE. Callers hold the exclusive lock, so the list cannot change during the walk.
void recompute_max_level() {
    int lowest = MORVANE_DEBUG_LEVEL_NONE;
    morvane_list *handlers = state().handlers;
    if (handlers != nullptr) {
        for (morvane_list_item *item = handlers->first; item != nullptr; item = item->next)
            lowest = std::min(
                lowest, static_cast<int>(static_cast<morvane_debug_handler *>(item->ptr)->level));
    }
    morvane::log::max_level.store(lowest, std::memory_order_relaxed);
}

// The caller must already hold an ExclusiveHold. A null handler, or a module with no list (before
// init or after destroy), is ignored.
void add_handler_locked(morvane_debug_handler *handler) {
    if (handler == nullptr || state().handlers == nullptr)
        return;
    morvane_list_add(state().handlers, handler);
    recompute_max_level();
}

}  // namespace morvane::debug

using morvane::debug::ExclusiveHold;
using morvane::debug::ModuleHold;
using morvane::debug::ModuleState;
using morvane::debug::state;

extern "C" {

// Runs once until destroy; a later call returns at once and keeps the first label. The label
// pointer is stored, not copied, so it must outlive the module.
void morvane_debug_init(const char *label) {
    {
        ExclusiveHold hold;
        ModuleState &s = state();
        if (s.initDone)
            return;
        s.initDone = true;
        s.debugEnabled = false;
        s.traceEnabled = false;
        s.debugLevel = MORVANE_DEBUG_LEVEL_NONE;
        // The level gate stays shut until the handlers are opened, so no record reaches a handler
        // that is not yet open.
        morvane::log::max_level.store(MORVANE_DEBUG_LEVEL_NONE, std::memory_order_relaxed);
        s.label = label;
        s.debugPath = nullptr;
        s.debugFile = nullptr;
        s.traceFile = nullptr;
        s.traceHandle = nullptr;
        s.traceRefused = false;
        // The list and the trace mutex must exist before setup_locked, which may add the file
        // handler to the list.
        s.handlers = morvane_create_list();
        morvane_mutex_init(&s.traceLock);

        morvane::debug::setup_locked();

        for (morvane_list_item *item = s.handlers != nullptr ? s.handlers->first : nullptr;
             item != nullptr; item = item->next) {
            auto *handler = static_cast<morvane_debug_handler *>(item->ptr);
            // Every handler, including the ones setup added, takes the level read from
            // MORVANE_DEBUG_LEVEL: ALL by default when debugging is on, NONE when it is off.
            handler->level = static_cast<morvane_debug_level>(s.debugLevel);
            if (handler->open != nullptr)
                handler->open(handler);
        }
        // With no handler nothing can be published, so nothing is formatted.
        morvane::debug::recompute_max_level();
    }
    // Runs after the block ends, so the exclusive hold is already released when it is called.
    morvane_debug_print_fingerprint();
}

void morvane_debug_destroy(void) {
    // Records below 700 stop at the level test from here on, so the stop
    // waits only for those already being published.
    morvane::log::max_level.store(MORVANE_DEBUG_LEVEL_NONE, std::memory_order_relaxed);
    // Blocks until every shared holder, such as a record being published, has let go.
    ExclusiveHold hold;
    ModuleState &s = state();
    if (!s.initDone)
        return;
    if (s.handlers != nullptr) {
        // Each handler is closed before the list is freed and nulled, so later publishes find no
        // list.
        for (morvane_list_item *item = s.handlers->first; item != nullptr; item = item->next) {
            auto *handler = static_cast<morvane_debug_handler *>(item->ptr);
            if (handler->close != nullptr)
                handler->close(handler);
        }
        morvane_list_free(s.handlers);
        s.handlers = nullptr;
    }
    // The trace stream is closed under traceLock. The mutex is destroyed only after it has been
    // unlocked.
    morvane_mutex_lock(&s.traceLock);
    if (s.traceHandle != nullptr) {
        std::fclose(s.traceHandle);
        s.traceHandle = nullptr;
    }
    morvane_mutex_unlock(&s.traceLock);
    morvane_mutex_destroy(&s.traceLock);
    morvane::debug::free_texts(s);
    s.debugEnabled = false;
    s.traceEnabled = false;
    s.debugLevel = MORVANE_DEBUG_LEVEL_NONE;
    s.label = nullptr;
    // initDone is cleared last, so a later init rebuilds all the state from scratch.
    s.initDone = false;
}

// Turns the level test into 0 or 1 for C callers.
int morvane_debug_would_log(morvane_debug_level level) {
    return morvane::log::enabled(level) ? 1 : 0;
}

void morvane_debug_report_message(const char *function, const char *file, int line,
                                  morvane_debug_level level, const char *format, ...) {
    // Tests the level before va_start, so a disabled level costs no formatting.
    if (!morvane::log::enabled(level))
        return;
    va_list args;
    va_start(args, format);
    morvane_debug_report_message_va(function, file, line, level, format, args);
    va_end(args);
}

void morvane_debug_report_message_va(const char *function, const char *file, int line,
                                     morvane_debug_level level, const char *format, va_list args) {
    if (!morvane::log::enabled(level) || format == nullptr)
        return;
    // A handler that logs from inside publish would re-enter here; such records are dropped
    // instead.
    if (morvane::debug::t_publishing)
        return;
    ModuleHold hold;
    // The level test ran without the lock, so the started flag and the list are checked again
    // under the hold, since destroy may have run in between.
    if (!hold.started() || state().handlers == nullptr)
        return;

    morvane::debug::t_publishing = true;
    morvane_debug_message *message = morvane_debug_create_message(
        function, file, line, time(nullptr), morvane_debug_get_current_process_id(),
        morvane_debug_get_current_thread_id(), level, format, args);
    if (message != nullptr) {
        morvane::debug::publish_to_handlers(state().handlers, message);
        morvane_debug_free_message(message);
    }
    // Cleared even when creating the message failed, so the thread's later records are still
    // published.
    morvane::debug::t_publishing = false;
}

void morvane_debug_add_handler(morvane_debug_handler *handler) {
    ExclusiveHold hold;
    morvane::debug::add_handler_locked(handler);
}

void morvane_debug_remove_handler(morvane_debug_handler *handler) {
    ExclusiveHold hold;
    if (handler == nullptr || state().handlers == nullptr)
        return;
    // The level is recomputed after the removal, so removing the only handler at the lowest level
    // raises max_level.
    morvane_list_remove_ptr(state().handlers, handler);
    morvane::debug::recompute_max_level();
}

// Returns the live list, not a copy. The hold ends on return, so the pointer is only good until
// morvane_debug_destroy frees the list.
morvane_list *morvane_debug_get_handlers(void) {
    ModuleHold hold;
    return state().handlers;
}

// Makes the record and an 8192-byte text buffer, both freed by morvane_debug_free_message. When
// either allocation fails it returns null, freeing the record first. calloc zero-fills every field
// not set below.
morvane_debug_message *morvane_debug_create_message(const char *function, const char *file,
                                                    int line, time_t time, uint32_t process_id,
                                                    uint32_t thread_id, morvane_debug_level level,
                                                    const char *format, va_list args) {
    auto *message =
        static_cast<morvane_debug_message *>(std::calloc(1, sizeof(morvane_debug_message)));
    if (message == nullptr)
        return nullptr;
    message->message = static_cast<char *>(std::malloc(morvane::debug::kMessageBytes));
    if (message->message == nullptr) {
        std::free(message);
        return nullptr;
    }
    message->message[0] = '\0';
    if (format != nullptr) {
        va_list copy;
        // Formats from a copy, so the caller's va_list can still be used afterwards.
        va_copy(copy, args);
        std::vsnprintf(message->message, morvane::debug::kMessageLimit, format, copy);
        va_end(copy);
    }
    message->level = level;
    message->time = time;
    message->thread_id = thread_id;
    message->process_id = process_id;
    message->function = function;
    message->file = file;
    message->line_num = line;
    return message;
}

void morvane_debug_free_message(morvane_debug_message *message) {
    if (message == nullptr)
        return;
    std::free(message->message);
    std::free(message);
}

// A value not listed gives "UNKNOWN", never null, so formatters can print the result directly.
const char *morvane_debug_get_level_name(int level) {
    switch (level) {
        case MORVANE_DEBUG_LEVEL_ALL:
            return "ALL";
        case MORVANE_DEBUG_LEVEL_FINEST:
            return "FINEST";
        case MORVANE_DEBUG_LEVEL_FINER:
            return "FINER";
        case MORVANE_DEBUG_LEVEL_FINE:
            return "FINE";
        case MORVANE_DEBUG_LEVEL_INFO:
            return "INFO";
        case MORVANE_DEBUG_LEVEL_WARNING:
            return "WARNING";
        case MORVANE_DEBUG_LEVEL_SEVERE:
            return "SEVERE";
        case MORVANE_DEBUG_LEVEL_NONE:
            return "NONE";
        default:
            return "UNKNOWN";
    }
}

}  // extern "C"
