// The POSIX body of the server's platform layer.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "standalone/platform.h"

namespace morvane::standalone::platform {

void setup_channel() {
    signal(SIGPIPE, SIG_IGN);
}

long read_channel(uint8_t *buffer, uint32_t capacity) {
    for (;;) {
        // EINTR is retried so that a signal is not mistaken for a failed channel; 0 (end) and
        // other errors go back to the caller.
        const ssize_t count = read(STDIN_FILENO, buffer, capacity);
        if (count < 0 && errno == EINTR)
            continue;
        return static_cast<long>(count);
    }
}

long write_channel(const uint8_t *bytes, uint32_t length) {
    for (;;) {
        const ssize_t count = write(STDOUT_FILENO, bytes, length);
        if (count < 0 && errno == EINTR)
            continue;
        return static_cast<long>(count);
    }
}

uint32_t tick_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast keeps the low 32 bits, so the tick wraps about every 49.7 days; callers compare
    // ticks by unsigned subtraction.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void sleep_ms(uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back into pause, so after a signal only the rest is slept.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void fast_exit(int code) {
    // _exit runs no atexit handlers and flushes no stdio buffers.
    _exit(code);
}

}  // namespace morvane::standalone::platform
