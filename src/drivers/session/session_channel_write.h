// The channel write of the session-channel drivers: the whole message under
// the channel's lock, through the channel module's write function.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "drivers/session/citrix_api.h"  // MORVANE_WINAPI
#include "morvane/morvane-device.h"

namespace morvane::windows {

using SessionChannelWrite = int(MORVANE_WINAPI *)(void *channel, char *buffer, uint32_t length,
                                                  uint32_t *written);

// Fails without a channel; a failed write reports the system's error.
morvane_error_code write_session_channel(std::mutex &lock, const std::atomic<void *> &channel,
                                         SessionChannelWrite write, const uint8_t *bytes,
                                         uint32_t length);

}  // namespace morvane::windows
