// POSIX pieces of the debug module: its reader/writer lock, the log file,
// local time and the default log folder.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "debug/debug_file.h"
#include "debug/debug_state.h"

namespace morvane::debug {

ModuleLock::ModuleLock() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
}

void ModuleLock::lock() {
    pthread_rwlock_wrlock(&lock_);
}
void ModuleLock::unlock() {
    pthread_rwlock_unlock(&lock_);
}
void ModuleLock::lock_shared() {
    pthread_rwlock_rdlock(&lock_);
}
void ModuleLock::unlock_shared() {
    pthread_rwlock_unlock(&lock_);
}

namespace {

// Closes a descriptor on a failed open; the caller reports the first error.
void close_keeping_errno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

}  // namespace

FILE *open_private_file(const char *path) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    // Opened without waiting: a FIFO nobody reads fails at once with ENXIO
    // instead of holding the program in open() for good. The writes wait
    // again, as they always have.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close_keeping_errno(fd);
        return nullptr;
    }
    // A file that existed before keeps its old mode through open(); the log
    // may hold device data, so it is made private. Only a regular file: a
    // device node, a FIFO or a socket named as the log is shared by others
    // and keeps its mode.
    if (S_ISREG(info.st_mode) && ::fchmod(fd, 0600) != 0) {
        close_keeping_errno(fd);
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "w");
    if (file == nullptr)
        close_keeping_errno(fd);
    return file;
}

bool is_symbolic_link(const char *path) {
    struct stat info {};
    return path != nullptr && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

char path_separator() {
    return '/';
}

bool is_absolute_path(const char *path) {
    return path != nullptr && path[0] == '/';
}

bool local_time(long long seconds, struct tm *out) {
    const time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, out) != nullptr;
}

namespace {

// A variable that is set to a non-empty text, else null.
const char *non_empty_env(const char *name) {
    const char *value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

}  // namespace

char *debug_folder_from_env() {
    const char *folder = non_empty_env("MORVANE_DEBUG_LOCATION");
    for (const char *fallback : {"TMPDIR", "TEMP", "TMP"})
        if (folder == nullptr)
            folder = non_empty_env(fallback);
    if (folder == nullptr)
        folder = "/tmp/";
    return ::strdup(folder);
}

}  // namespace morvane::debug
