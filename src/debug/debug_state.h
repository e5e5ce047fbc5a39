// Process-wide state of the debug module and the hold that keeps it alive.
//
// The state is guarded by one reader/writer lock. Start and stop take it
// exclusively; logging (and the packet trace) take it shared through a
// ModuleHold, so a record made while another thread stops the module either
// completes before the stop or sees the module stopped and does nothing.
#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include <cstdio>
#include <string>

#include "morvane/morvane-debug.h"
#include "morvane/morvane-event.h"
#include "morvane/morvane-list.h"

namespace morvane::debug {

struct ModuleState {
    bool initDone = false;
    bool debugEnabled = false;
    bool traceEnabled = false;
    int debugLevel = MORVANE_DEBUG_LEVEL_NONE;
    const char *label = nullptr;       // the caller's text, not copied
    morvane_list *handlers = nullptr;  // of morvane_debug_handler
    char *debugPath = nullptr;         // folder of the log and trace files
    char *debugFile = nullptr;         // log file name, tokens applied
    char *traceFile = nullptr;         // trace file name, tokens applied
    FILE *traceHandle = nullptr;       // open trace file, guarded by traceLock
    bool traceRefused = false;         // no trace this start, guarded by traceLock
    morvane_mutex traceLock{};         // valid while initDone
};

// Reader/writer lock of the module state. Writers are preferred: threads that
// log without pause cannot keep start or stop waiting. Not re-entrant; the
// holds below count their depth per thread.
class ModuleLock {
  public:
    ModuleLock();
    ModuleLock(const ModuleLock &) = delete;
    ModuleLock &operator=(const ModuleLock &) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

  private:
#if defined(_WIN32)
    void *lock_ = nullptr;  // a slim reader/writer lock
#else
    pthread_rwlock_t lock_;
#endif
};

// The lock that guards state(). Never destroyed, so logging from threads that
// outlive static destruction stays safe.
ModuleLock &module_lock();

// The state itself. Read it under a ModuleHold or an ExclusiveHold.
ModuleState &state();

// Exclusive hold taken by start, stop and handler-list changes. While it is
// held on a thread, ModuleHolds on that thread do not lock again.
class ExclusiveHold {
  public:
    ExclusiveHold();
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
};

// Shared hold on the module: while one exists the module cannot be stopped.
// Re-entrant on one thread. The accessors are valid only for the hold's life.
class ModuleHold {
  public:
    ModuleHold();
    ~ModuleHold();
    ModuleHold(const ModuleHold &) = delete;
    ModuleHold &operator=(const ModuleHold &) = delete;

    bool started() const;
    bool debug_enabled() const;
    bool trace_enabled() const;
    // Folder of the log and trace files; null unless logging or tracing is on.
    const char *debug_folder() const;
    // Log file name with its tokens applied; null unless logging is on.
    const char *debug_file_name() const;
    // Trace file name with its tokens applied; null unless tracing is on.
    const char *trace_file_name() const;
    // Folder, separator and trace file name; empty unless tracing is on.
    std::string trace_file_path() const;
    // The lock that keeps trace records whole; null when not started.
    morvane_mutex *trace_lock() const;
    // The open trace file (null until opened). Call with trace_lock() held;
    // the module closes it when it stops.
    FILE *trace_handle() const;
    void set_trace_handle(FILE *file) const;
    // Whether the trace file was refused or could not be opened since the
    // module started (said once). Call with trace_lock() held.
    bool trace_refused() const;
    void set_trace_refused() const;

  private:
    bool locked_ = false;
};

// Recomputes the logging threshold from the handler list: the lowest handler
// level, or 700 when there is no handler. Call under an ExclusiveHold.
void recompute_max_level();

// Appends a handler to the list (no-op when not started). Call under an
// ExclusiveHold.
void add_handler_locked(morvane_debug_handler *handler);

// Environment set-up steps; call under an ExclusiveHold.
void read_env_debug_path_locked();
void read_env_debug_level_locked();
void read_env_debug_file_locked();
void read_env_trace_file_locked();
void read_env_handlers_locked();
void setup_locked();

}  // namespace morvane::debug
