// Preloaded ahead of umockdev's library: read() of a descriptor opened on a
// simulated device node reads the node's FIFO directly. umockdev's library
// hands every read of a node that has a handler to the testbed's thread and
// waits for its answer (a round trip between processes per report, which a
// real node does not have); its handler only ever answers for an unplugged
// node. That answer, EIO, comes from here instead: unplugging a node
// unlinks its FIFO, so a FIFO without links is an unplugged node.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "hidraw/rig/stage_stamps.h"
#include "node_shim.h"

namespace {

using morvane::hidraw::shim::missing;
using morvane::hidraw::shim::next;

using ReadFunction = ssize_t (*)(int, void *, size_t);
using StatFunction = int (*)(int, struct stat64 *);
using OpenFunction = int (*)(const char *, int, ...);
using OpenAtFunction = int (*)(int, const char *, int, ...);
using CheckedOpenFunction = int (*)(const char *, int);
using CloseFunction = int (*)(int);

// Descriptors below this are tracked; reads of others go through umockdev.
constexpr int kTracked = 4096;
// The FIFO's inode for a descriptor opened on a simulated node, else 0.
std::atomic<uint64_t> node_inodes[kTracked];

// The C library's own definition, past umockdev's.
template <typename Function>
Function libc(const char *name) {
    void *library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(library, name));
}

bool stat_of(int fd, struct stat64 &status) {
    static const auto real = libc<StatFunction>("fstat64");
    return real != nullptr && real(fd, &status) == 0;
}

// Every open sets its descriptor's entry, so one reused from a node that
// was closed behind the wrappers' back (fclose) is a node no more.
void opened(const char *path, int fd) {
    if (fd < 0 || fd >= kTracked)
        return;
    uint64_t inode = 0;
    struct stat64 status {};
    dev_t number = 0;
    if (path != nullptr && std::strncmp(path, "/dev/", 5) == 0 && stat_of(fd, status) &&
        S_ISFIFO(status.st_mode) && morvane::hidraw::shim::simulated_device_number(fd, number))
        inode = status.st_ino;
    node_inodes[fd].store(inode, std::memory_order_relaxed);
}

uint64_t node_inode(int fd) {
    return fd >= 0 && fd < kTracked ? node_inodes[fd].load(std::memory_order_relaxed) : 0;
}

// The mode argument, present when the flags create a file.
mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, int))
               : 0;
}

int open_with(OpenFunction real, const char *path, int flags, mode_t mode) {
    const int fd = real == nullptr ? missing() : real(path, flags, mode);
    opened(path, fd);
    return fd;
}

int open_at_with(OpenAtFunction real, int directory, const char *path, int flags, mode_t mode) {
    const int fd = real == nullptr ? missing() : real(directory, path, flags, mode);
    opened(path, fd);
    return fd;
}

int checked_open_with(CheckedOpenFunction real, const char *path, int flags) {
    const int fd = real == nullptr ? missing() : real(path, flags);
    opened(path, fd);
    return fd;
}

// A read of an unplugged node.
ssize_t unplugged() {
    errno = EIO;
    return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void *buffer, size_t count) {
    static const auto forwarded = next<ReadFunction>("read");
    const uint64_t inode = node_inode(fd);
    struct stat64 status {};
    if (inode == 0 || !stat_of(fd, status) || status.st_ino != inode)
        return forwarded == nullptr ? missing() : forwarded(fd, buffer, count);
    static const auto direct = libc<ReadFunction>("read");
    if (status.st_nlink == 0 || direct == nullptr)
        return unplugged();
    const ssize_t result = direct(fd, buffer, count);
    // Unplugging wakes a blocked reader with a byte of its own.
    if (result >= 0 && stat_of(fd, status) && status.st_nlink == 0)
        return unplugged();
    if (result > 0)
        morvane::hidraw::stamp(morvane::hidraw::Stage::NodeRead, static_cast<uint8_t *>(buffer),
                               static_cast<size_t>(result));
    return result;
}

extern "C" __attribute__((visibility("default"))) int close(int fd) {
    static const auto real = next<CloseFunction>("close");
    if (fd >= 0 && fd < kTracked)
        node_inodes[fd].store(0, std::memory_order_relaxed);
    return real == nullptr ? missing() : real(fd);
}

extern "C" __attribute__((visibility("default"))) int open(const char *path, int flags, ...) {
    static const auto real = next<OpenFunction>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_with(real, path, flags, mode);
}

extern "C" __attribute__((visibility("default"))) int open64(const char *path, int flags, ...) {
    static const auto real = next<OpenFunction>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_with(real, path, flags, mode);
}

extern "C" __attribute__((visibility("default"))) int openat(int directory, const char *path,
                                                             int flags, ...) {
    static const auto real = next<OpenAtFunction>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_at_with(real, directory, path, flags, mode);
}

extern "C" __attribute__((visibility("default"))) int openat64(int directory, const char *path,
                                                               int flags, ...) {
    static const auto real = next<OpenAtFunction>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_at_with(real, directory, path, flags, mode);
}

// What open() becomes in a program built with _FORTIFY_SOURCE.
extern "C" __attribute__((visibility("default"))) int __open_2(const char *path, int flags) {
    static const auto real = next<CheckedOpenFunction>("__open_2");
    return checked_open_with(real, path, flags);
}

extern "C" __attribute__((visibility("default"))) int __open64_2(const char *path, int flags) {
    static const auto real = next<CheckedOpenFunction>("__open64_2");
    return checked_open_with(real, path, flags);
}
