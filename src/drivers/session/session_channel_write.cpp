/*
 * Sends one message over a session channel through the channel module's write function, passing
 * the caller's lock, the bytes and a write step to remote::write_whole. The step loads the channel
 * on each call and fails when it is null or no write function was found; a write the module
 * refuses reports the system's error. Because take_channel takes the same lock, a stop waits for a
 * write under way.
 */
#include "drivers/session/session_channel_write.h"

#include "drivers/windows/windows_error.h"
#include "remote/channel_session.h"

namespace morvane::windows {

morvane_error_code write_session_channel(std::mutex &lock, const std::atomic<void *> &channel,
                                         SessionChannelWrite write, const uint8_t *bytes,
                                         uint32_t length) {
    MORVANE_FUNCTION_SCOPE();
    return remote::write_whole(
        lock, bytes, length, [&](const uint8_t *rest, uint32_t size, uint32_t &written) {
            void *open = channel.load();
            if (open == nullptr || write == nullptr)
                return false;
            // The const and pointer type are cast away only because the module's write function
            // takes a char pointer.
            if (write(open, reinterpret_cast<char *>(const_cast<uint8_t *>(rest)), size,
                      &written) == 0) {
                MORVANE_REPORT_WINDOWS_ERROR();
                return false;
            }
            return true;
        });
}

}  // namespace morvane::windows
