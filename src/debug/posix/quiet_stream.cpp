// A log or trace stream over a descriptor: a failed write is an error said
// once, never a signal that ends the program.
#include "debug/posix/quiet_stream.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "debug/debug_file.h"

namespace morvane::debug {
namespace {

// What the stream writes to. The stream's own lock guards it: every write
// and the close come through the stream.
struct Sink {
    int fd;
    std::string what;
    std::string path;
    bool ended = false;  // a write failed: nothing more is written
};

// Writes every byte of `bytes`, waiting as the descriptor does; 0, or the
// errno of the write that failed. A write to a pipe whose reader has gone
// raises SIGPIPE in the writing thread: it is blocked here for the writes,
// and the one they raised is taken back before it is unblocked. When one
// was pending already (the program's own, blocked), the two are one signal,
// which stays for the program.
int write_whole(int fd, const char *bytes, size_t size) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t old_mask;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigset_t pending;
    sigemptyset(&pending);
    const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;

    int error = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }

    if (error == EPIPE && !was_pending) {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return error;
}

// The words for a failed write.
std::string why_not_written(int error) {
    if (error == EPIPE)
        return "its reader has gone";
    return std::strerror(error);
}

ssize_t write_to_sink(void *cookie, const char *bytes, size_t size) {
    auto *sink = static_cast<Sink *>(cookie);
    if (!sink->ended) {
        const int error = write_whole(sink->fd, bytes, size);
        if (error != 0) {
            sink->ended = true;
            say_file_ends(sink->what.c_str(), sink->path, why_not_written(error));
        }
    }
    // What could not be written is dropped: the stream keeps no error, and
    // holds nothing back for a later write.
    return static_cast<ssize_t>(size);
}

int close_sink(void *cookie) {
    auto *sink = static_cast<Sink *>(cookie);
    const int result = ::close(sink->fd);
    delete sink;
    return result;
}

}  // namespace

FILE *open_quiet_stream(int fd, const char *what, const std::string &path) {
    auto *sink = new (std::nothrow) Sink{fd, what, path};
    if (sink == nullptr) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    const cookie_io_functions_t functions{nullptr, write_to_sink, nullptr, close_sink};
    FILE *stream = ::fopencookie(sink, "w", functions);
    if (stream == nullptr) {
        const int error = errno;
        close_sink(sink);
        errno = error;
    }
    return stream;
}

}  // namespace morvane::debug
