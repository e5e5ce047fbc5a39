// Win32 bodies of events, mutexes, threads and the tick clock. Win32
// mutexes are recursive by nature; events are manual-reset.
#if defined(_WIN32)

#include <windows.h>

#include "morvane/morvane-event.h"

extern "C" {

void morvane_event_init(morvane_event *event) {
    event->handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void morvane_event_trigger(morvane_event *event) {
    SetEvent(event->handle);
}

void morvane_event_reset(morvane_event *event) {
    ResetEvent(event->handle);
}

void morvane_event_wait(morvane_event *event) {
    WaitForSingleObject(event->handle, INFINITE);
}

void morvane_event_destroy(morvane_event *event) {
    if (event->handle != nullptr)
        CloseHandle(event->handle);
    event->handle = nullptr;
}

void morvane_mutex_init(morvane_mutex *mutex) {
    mutex->handle = CreateMutexA(nullptr, FALSE, nullptr);
}

void morvane_mutex_lock(morvane_mutex *mutex) {
    WaitForSingleObject(mutex->handle, INFINITE);
}

void morvane_mutex_unlock(morvane_mutex *mutex) {
    ReleaseMutex(mutex->handle);
}

void morvane_mutex_destroy(morvane_mutex *mutex) {
    if (mutex->handle != nullptr)
        CloseHandle(mutex->handle);
    mutex->handle = nullptr;
}

// A thread that cannot be started leaves a null handle; joining it returns
// at once, and a joined thread's handle is closed. The thread function has the shape the system
// calls.
void morvane_thread_init(morvane_thread *thread, morvane_thread_func func, void *arg) {
    DWORD id = 0;
    thread->handle =
        CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(func), arg, 0, &id);
    thread->id = thread->handle != nullptr ? static_cast<uint32_t>(id) : 0;
}

void morvane_thread_join(morvane_thread *thread) {
    if (thread->handle == nullptr)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    thread->handle = nullptr;
}

// Milliseconds since 1970 from the system time, low 32 bits.
uint32_t morvane_get_ticks(void) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    constexpr uint64_t kUnixEpochIn100ns = 116444736000000000ull;
    const uint64_t ms = (value.QuadPart - kUnixEpochIn100ns) / 10000u;
    return static_cast<uint32_t>(ms);
}

}  // extern "C"

#endif
