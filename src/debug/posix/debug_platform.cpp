// POSIX pieces of the debug module: its reader/writer lock, the log file,
// local time, random bits and the default log folder.
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug/debug_file.h"
#include "debug/debug_state.h"
#include "debug/posix/quiet_stream.h"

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

// How many times a file that goes between making it and opening it is
// looked for again before the open gives up.
constexpr int kOpenAttempts = 3;

// Opens `path` for writing without waiting for a FIFO's reader and without
// following a symbolic link: a file made now when there is none (then
// `made` is set), else the file that is there, unchanged. -1 with errno
// when neither can be opened.
int open_made_or_found(const char *path, bool &made) {
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = ::open(path, kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            made = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = ::open(path, kFlags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    return -1;
}

// Why `path` could not be opened, in words for a message: what the file is
// where errno's own words would not say it.
std::string why_not_opened(const char *path, int error, const char *what) {
    struct stat info {};
    const bool found = ::lstat(path, &info) == 0;
    if (found && error == ELOOP && S_ISLNK(info.st_mode))
        return std::string("it is a symbolic link, and the ") + what +
               " is not written through a symbolic link";
    // A FIFO opened without waiting, and a socket, give ENXIO.
    if (found && error == ENXIO && S_ISFIFO(info.st_mode))
        return "it is a FIFO nobody reads";
    if (found && error == ENXIO && S_ISSOCK(info.st_mode))
        return "it is a socket";
    return std::strerror(error);
}

// Refuses what was opened, closing it: the reason, for OpenedFile.
OpenedFile refused(int fd, const std::string &why) {
    ::close(fd);
    return {nullptr, why};
}

}  // namespace

OpenedFile open_private_file(const char *path, const char *what) {
    if (path == nullptr || path[0] == '\0')
        return {nullptr, std::strerror(ENOENT)};
    bool made = false;
    const int fd = open_made_or_found(path, made);
    if (fd < 0)
        return {nullptr, why_not_opened(path, errno, what)};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refused(fd, std::strerror(errno));
    // A file another user made beforehand (in a shared folder such as /tmp,
    // under a name easy to guess) would let that user read the log, or feed
    // it on. A character device is made by root alone.
    if (!made && info.st_uid != ::geteuid() && !S_ISCHR(info.st_mode))
        return refused(fd, "it belongs to another user");
    // Where the system lets anyone link to another's file, the name may be
    // a link planted to another of the user's files, which would be emptied
    // and filled with records.
    if (!made && info.st_nlink > 1 && !S_ISCHR(info.st_mode))
        return refused(fd, "it has other links");
    // The log may hold device data, so the user's own regular file is made
    // private, and emptied only now that it is known to be the user's. A
    // device node or a FIFO named as the log is shared with others and
    // keeps its mode.
    if (S_ISREG(info.st_mode) && (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0))
        return refused(fd, std::strerror(errno));
    // Opened without waiting so that a FIFO nobody reads is refused at once;
    // the writes wait, as a file's always have.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused(fd, std::strerror(errno));
    FILE *file = open_quiet_stream(fd, what, path);
    if (file == nullptr)
        return {nullptr, std::strerror(errno)};
    return {file, {}};
}

char path_separator() {
    return '/';
}

bool has_folder_part(const char *name) {
    return name != nullptr && std::strchr(name, '/') != nullptr;
}

bool system_random_bits(uint64_t &bits) {
    ssize_t got;
    while ((got = ::getrandom(&bits, sizeof bits, GRND_NONBLOCK)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof bits);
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
