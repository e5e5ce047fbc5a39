/** @file
 * Portable wrappers of a resettable event, a recursive mutex and a joinable
 * thread, and a millisecond clock. The caller owns the storage. */
#ifndef MORVANE_EVENT_H
#define MORVANE_EVENT_H

#include <stdint.h>

#include "morvane-export.h"

#if defined(_WIN32)
/** A Win32 handle, kept without including windows.h. */
typedef void *morvane_win_handle;
#else
#include <pthread.h>
#endif

MORVANE_EXTERN_C_BEGIN

#if defined(_WIN32)
/** A resettable event (manual reset). */
typedef struct morvane_event {
    morvane_win_handle handle;  ///< the Win32 event
} morvane_event;

/** A recursive mutex. */
typedef struct morvane_mutex {
    morvane_win_handle handle;  ///< the Win32 mutex
} morvane_mutex;

/** A joinable thread. */
typedef struct morvane_thread {
    morvane_win_handle handle;  ///< the Win32 thread
    uint32_t id;                ///< the thread's identifier
} morvane_thread;

/** Body of a morvane_thread. */
typedef uint32_t(__stdcall *morvane_thread_func)(void *arg);
#else
/** A resettable event (manual reset). */
typedef struct morvane_event {
    pthread_mutex_t mutex;  ///< guards triggered
    pthread_cond_t cond;    ///< wakes the waiters
    uint8_t triggered;      ///< 1 from a trigger until a reset
} morvane_event;

/** A recursive mutex. */
typedef struct morvane_mutex {
    pthread_mutex_t mutex;  ///< the POSIX mutex, recursive
} morvane_mutex;

/** A joinable thread. */
typedef struct morvane_thread {
    pthread_t thread;  ///< the POSIX thread
} morvane_thread;

/** Body of a morvane_thread. */
typedef void *(*morvane_thread_func)(void *arg);
#endif

/** Makes an event, not triggered.
 * @param event storage of the event */
MORVANE_API void morvane_event_init(morvane_event *event);
/** Triggers the event; it stays triggered until reset and wakes every
 * waiter.
 * @param event the event */
MORVANE_API void morvane_event_trigger(morvane_event *event);
/** Clears the event.
 * @param event the event */
MORVANE_API void morvane_event_reset(morvane_event *event);
/** Blocks until the event is triggered.
 * @param event the event */
MORVANE_API void morvane_event_wait(morvane_event *event);
/** Releases the event; no thread may wait on it any more.
 * @param event the event */
MORVANE_API void morvane_event_destroy(morvane_event *event);

/** Makes a recursive mutex.
 * @param mutex storage of the mutex */
MORVANE_API void morvane_mutex_init(morvane_mutex *mutex);
/** Takes the mutex; blocks while another thread holds it.
 * @param mutex the mutex */
MORVANE_API void morvane_mutex_lock(morvane_mutex *mutex);
/** Releases the mutex once.
 * @param mutex the mutex */
MORVANE_API void morvane_mutex_unlock(morvane_mutex *mutex);
/** Releases the mutex; it must not be held.
 * @param mutex the mutex */
MORVANE_API void morvane_mutex_destroy(morvane_mutex *mutex);

/** Starts a thread that runs `func(arg)`.
 * @param thread storage of the thread
 * @param func the body
 * @param arg handed to the body */
MORVANE_API void morvane_thread_init(morvane_thread *thread, morvane_thread_func func, void *arg);
/** Blocks until the thread has ended.
 * @param thread a started thread */
MORVANE_API void morvane_thread_join(morvane_thread *thread);

/** @return the wall-clock time in milliseconds since 1970, cut to 32 bits. */
MORVANE_API uint32_t morvane_get_ticks(void);

MORVANE_EXTERN_C_END

#endif
