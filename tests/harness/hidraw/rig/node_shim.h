// What the libraries preloaded beside umockdev's share (node_stat_shim.cpp,
// node_read_shim.cpp): which descriptors are open on a simulated device
// node, and the definitions they wrap.
#pragma once

#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>

namespace morvane::hidraw::shim {

// True when `fd` is open on a node of the testbed ("$UMOCKDEV_DIR/dev/..."
// with a link "$UMOCKDEV_DIR/dev/.node/<name>" -> "<major>:<minor>");
// `number` is then the device number the node stands for.
bool simulated_device_number(int fd, dev_t &number);

// The next definition of `name` after this library's, or null.
template <typename Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The result of a wrapped call whose next definition is missing.
inline int missing() {
    errno = ENOSYS;
    return -1;
}

}  // namespace morvane::hidraw::shim
