// POSIX bodies of events, recursive mutexes, threads and the tick clock.
// A Windows build supplies event_win32.cpp with the same entry points.
#if !defined(_WIN32)

#include <sys/time.h>

#include <cstring>

#include "morvane/morvane-event.h"

extern "C" {

void morvane_event_init(morvane_event *event) {
    pthread_mutex_init(&event->mutex, nullptr);
    pthread_cond_init(&event->cond, nullptr);
    event->triggered = 0;
}

// Wakes every waiter: an event is a level, not a pulse, so all threads
// waiting on it may go on.
void morvane_event_trigger(morvane_event *event) {
    pthread_mutex_lock(&event->mutex);
    event->triggered = 1;
    pthread_cond_broadcast(&event->cond);
    pthread_mutex_unlock(&event->mutex);
}

void morvane_event_reset(morvane_event *event) {
    pthread_mutex_lock(&event->mutex);
    event->triggered = 0;
    pthread_mutex_unlock(&event->mutex);
}

void morvane_event_wait(morvane_event *event) {
    pthread_mutex_lock(&event->mutex);
    while (!event->triggered) pthread_cond_wait(&event->cond, &event->mutex);
    pthread_mutex_unlock(&event->mutex);
}

void morvane_event_destroy(morvane_event *event) {
    morvane_event_trigger(event);
    pthread_mutex_destroy(&event->mutex);
    pthread_cond_destroy(&event->cond);
    event->triggered = 0;
}

void morvane_mutex_init(morvane_mutex *mutex) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void morvane_mutex_lock(morvane_mutex *mutex) {
    pthread_mutex_lock(&mutex->mutex);
}

void morvane_mutex_unlock(morvane_mutex *mutex) {
    pthread_mutex_unlock(&mutex->mutex);
}

void morvane_mutex_destroy(morvane_mutex *mutex) {
    pthread_mutex_destroy(&mutex->mutex);
}

// A thread that cannot be started leaves a null handle; joining it returns
// at once.
void morvane_thread_init(morvane_thread *thread, morvane_thread_func func, void *arg) {
    if (pthread_create(&thread->thread, nullptr, func, arg) != 0)
        std::memset(&thread->thread, 0, sizeof(thread->thread));
}

void morvane_thread_join(morvane_thread *thread) {
    pthread_t none;
    std::memset(&none, 0, sizeof(none));
    if (std::memcmp(&thread->thread, &none, sizeof(none)) == 0)
        return;
    pthread_join(thread->thread, nullptr);
    std::memset(&thread->thread, 0, sizeof(thread->thread));
}

uint32_t morvane_get_ticks(void) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
    return static_cast<uint32_t>(ms);
}

}  // extern "C"

#endif
