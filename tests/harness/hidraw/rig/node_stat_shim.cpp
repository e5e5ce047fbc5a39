// Preloaded beside umockdev's library: fstat() of a descriptor opened on a
// simulated device node reports the character device that stat() of its
// path reports, as the kernel does for a real hidraw node. Programs that
// look a device up by the number of an open descriptor
// (udev_device_new_from_devnum) then find the simulated pad.
#include <sys/stat.h>

#include "node_shim.h"

namespace {

using morvane::hidraw::shim::missing;
using morvane::hidraw::shim::next;
using morvane::hidraw::shim::simulated_device_number;

using FstatFunction = int (*)(int, struct stat *);
using VersionedFstatFunction = int (*)(int, int, struct stat *);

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
