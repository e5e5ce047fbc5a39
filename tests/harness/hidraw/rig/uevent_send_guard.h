// The testbed's sendmsg takes a uevent whose listener closed its monitor
// during the send as handed over (uevent_send_guard.cpp says why).
#pragma once

#include <sys/socket.h>

namespace morvane::hidraw {

/// True when a send that failed with `error` was a uevent for a monitor
/// socket that its program closed between umockdev's connect and send.
bool uevent_listener_gone(int fd, const msghdr &message, int error);

}  // namespace morvane::hidraw
