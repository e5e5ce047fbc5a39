// The preloaded node shims' common part; see node_shim.h.
#include "node_shim.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvane::hidraw::shim {

// Resolves the descriptor through /proc/self/fd and requires the target to lie under
// $UMOCKDEV_DIR/dev/. It then reads the link of the same name under dev/.node and parses its
// "major:minor" text. Any failure returns false and leaves number untouched.
bool simulated_device_number(int fd, dev_t &number) {
    const char *root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // One byte is held back for the terminator; a longer target is cut short, not overrun.
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const size_t root_length = std::strlen(root);
    if (std::strncmp(target, root, root_length) != 0 ||
        std::strncmp(target + root_length, "/dev/", 5) != 0)
        return false;
    char node[4096];
    // A target of "$UMOCKDEV_DIR/dev/hidraw0" reads the link "$UMOCKDEV_DIR/dev/.node/hidraw0".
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

}  // namespace morvane::hidraw::shim
