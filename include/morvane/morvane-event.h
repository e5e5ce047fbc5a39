/* Portable wrappers of a resettable event, a recursive mutex and a joinable
 * thread, and a millisecond clock. The caller owns the storage. */
#ifndef MORVANE_EVENT_H
#define MORVANE_EVENT_H

#include <stdint.h>

#include "morvane-export.h"

#if defined(_WIN32)
typedef void *morvane_win_handle;
#else
#include <pthread.h>
#endif

MORVANE_EXTERN_C_BEGIN

#if defined(_WIN32)
typedef struct morvane_event {
    morvane_win_handle handle;
} morvane_event;

typedef struct morvane_mutex {
    morvane_win_handle handle;
} morvane_mutex;

typedef struct morvane_thread {
    morvane_win_handle handle;
    uint32_t id;
} morvane_thread;

typedef uint32_t(__stdcall *morvane_thread_func)(void *arg);
#else
typedef struct morvane_event {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint8_t triggered;
} morvane_event;

typedef struct morvane_mutex {
    pthread_mutex_t mutex;
} morvane_mutex;

typedef struct morvane_thread {
    pthread_t thread;
} morvane_thread;

typedef void *(*morvane_thread_func)(void *arg);
#endif

MORVANE_API void morvane_event_init(morvane_event *event);
MORVANE_API void morvane_event_trigger(morvane_event *event);
MORVANE_API void morvane_event_reset(morvane_event *event);
MORVANE_API void morvane_event_wait(morvane_event *event);
MORVANE_API void morvane_event_destroy(morvane_event *event);

MORVANE_API void morvane_mutex_init(morvane_mutex *mutex);
MORVANE_API void morvane_mutex_lock(morvane_mutex *mutex);
MORVANE_API void morvane_mutex_unlock(morvane_mutex *mutex);
MORVANE_API void morvane_mutex_destroy(morvane_mutex *mutex);

MORVANE_API void morvane_thread_init(morvane_thread *thread, morvane_thread_func func, void *arg);
MORVANE_API void morvane_thread_join(morvane_thread *thread);

MORVANE_API uint32_t morvane_get_ticks(void);

MORVANE_EXTERN_C_END

#endif
