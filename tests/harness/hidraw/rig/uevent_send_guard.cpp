// Compiled into every program that runs the testbed (the rig's interface
// sources), so that umockdev's library, which sends the uevents, calls this
// sendmsg.
//
// umockdev hands a uevent to each monitor socket of the program under test:
// it connects to the socket, skipping one whose program has closed it
// (ECONNREFUSED), then sends. A program that closes its monitor between the
// two steps, as one does that ends on an unplugged pad's EIO while the
// removal is being announced, makes the send fail with ECONNREFUSED too, and
// on that umockdev aborts the whole testbed. The send is taken here as the
// connect is taken there: nobody listens on that socket any more, so there
// is nobody to miss the event.
#include "hidraw/rig/uevent_send_guard.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace morvane::hidraw {

namespace {

// What a udev monitor message starts with (libudev's own header prefix).
constexpr char kUdevMessagePrefix[] = "libudev";

bool starts_as_udev_message(const msghdr &message) {
    if (message.msg_iovlen == 0 || message.msg_iov[0].iov_len < sizeof kUdevMessagePrefix)
        return false;
    return memcmp(message.msg_iov[0].iov_base, kUdevMessagePrefix, sizeof kUdevMessagePrefix) == 0;
}

bool is_local_socket(int fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    return getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
           address.sun_family == AF_UNIX;
}

ssize_t total_length(const msghdr &message) {
    ssize_t total = 0;
    for (size_t i = 0; i < message.msg_iovlen; ++i)
        total += static_cast<ssize_t>(message.msg_iov[i].iov_len);
    return total;
}

}  // namespace

bool uevent_listener_gone(int fd, const msghdr &message, int error) {
    return error == ECONNREFUSED && starts_as_udev_message(message) && is_local_socket(fd);
}

}  // namespace morvane::hidraw

// Seen by the other libraries of the program, whatever the build hides.
extern "C" __attribute__((visibility("default"))) ssize_t sendmsg(int fd, const msghdr *message,
                                                                  int flags) {
    using Send = ssize_t (*)(int, const msghdr *, int);
    static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendmsg"));
    const ssize_t sent = next(fd, message, flags);
    if (sent >= 0 || message == nullptr)
        return sent;
    const int error = errno;
    if (morvane::hidraw::uevent_listener_gone(fd, *message, error))
        return morvane::hidraw::total_length(*message);
    errno = error;
    return sent;
}
