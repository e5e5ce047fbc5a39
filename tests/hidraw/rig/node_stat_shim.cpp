// Preloaded beside umockdev's library: fstat() of a descriptor opened on a
// simulated device node reports the character device that stat() of its
// path reports, as the kernel does for a real hidraw node. Programs that
// look a device up by the number of an open descriptor
// (udev_device_new_from_devnum) then find the simulated pad.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FstatFunction = int (*)(int, struct stat *);
using VersionedFstatFunction = int (*)(int, int, struct stat *);

// "$UMOCKDEV_DIR/dev/.node/<name>" links to "<major>:<minor>" for every node.
bool simulated_device_number(int fd, dev_t &number) {
    const char *root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const size_t root_length = std::strlen(root);
    if (std::strncmp(target, root, root_length) != 0 ||
        std::strncmp(target + root_length, "/dev/", 5) != 0)
        return false;
    char node[4096];
    std::snprintf(node, sizeof node, "%s/dev/.node/%s", root, target + root_length + 5);
    char numbers[64];
    const ssize_t numbers_length = readlink(node, numbers, sizeof numbers - 1);
    if (numbers_length <= 0)
        return false;
    numbers[numbers_length] = '\0';
    unsigned major_number = 0;
    unsigned minor_number = 0;
    if (std::sscanf(numbers, "%u:%u", &major_number, &minor_number) != 2)
        return false;
    number = makedev(major_number, minor_number);
    return true;
}

// The next definition of `name` after this library's, or null.
template <typename Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int missing() {
    errno = ENOSYS;
    return -1;
}

int as_device(int result, int fd, struct stat *buffer) {
    dev_t number = 0;
    if (result == 0 && S_ISFIFO(buffer->st_mode) && simulated_device_number(fd, number)) {
        buffer->st_mode = (buffer->st_mode & ~S_IFMT) | S_IFCHR;
        buffer->st_rdev = number;
    }
    return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fstat(int fd, struct stat *buffer) {
    static auto real = next<FstatFunction>("fstat");
    return real == nullptr ? missing() : as_device(real(fd, buffer), fd, buffer);
}

extern "C" __attribute__((visibility("default"))) int fstat64(int fd, struct stat64 *buffer) {
    static auto real = next<FstatFunction>("fstat64");
    auto *plain = reinterpret_cast<struct stat *>(buffer);
    return real == nullptr ? missing() : as_device(real(fd, plain), fd, plain);
}

// The older entry points: ThreadSanitizer's fstat ends in them.
extern "C" __attribute__((visibility("default"))) int __fxstat(int version, int fd,
                                                               struct stat *buffer) {
    static auto real = next<VersionedFstatFunction>("__fxstat");
    return real == nullptr ? missing() : as_device(real(version, fd, buffer), fd, buffer);
}

extern "C" __attribute__((visibility("default"))) int __fxstat64(int version, int fd,
                                                                 struct stat64 *buffer) {
    static auto real = next<VersionedFstatFunction>("__fxstat64");
    auto *plain = reinterpret_cast<struct stat *>(buffer);
    return real == nullptr ? missing() : as_device(real(version, fd, plain), fd, plain);
}
