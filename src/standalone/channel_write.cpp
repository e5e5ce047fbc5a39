// The dispatch's write function: one whole message on standard output.
#include <atomic>
#include <mutex>

#include "standalone/platform.h"
#include "standalone/server.h"

namespace {

// Held for a whole message, so messages of different threads never
// interleave their bytes.
std::mutex channel_mutex;

std::atomic<morvane::standalone::ChannelWrite> channel_write{nullptr};

long write_once(const uint8_t *bytes, uint32_t length) {
    if (morvane::standalone::ChannelWrite write = channel_write.load())
        return write(bytes, length);
    return morvane::standalone::platform::write_channel(bytes, length);
}

}  // namespace

void morvane::standalone::set_channel_write_for_testing(ChannelWrite write) {
    channel_write.store(write);
}

extern "C" morvane_error_code morvane_vc_write(const uint8_t *bytes, uint32_t length) {
    if (length == 0)
        return MORVANE_CODE_SUCCESS;
    if (bytes == nullptr)
        return MORVANE_CODE_ERROR;
    std::lock_guard lock(channel_mutex);
    uint32_t written = 0;
    while (written < length) {
        // A short write is continued with the bytes it left.
        const long count = write_once(bytes + written, length - written);
        if (count < 0)
            return MORVANE_CODE_ERROR;
        written += static_cast<uint32_t>(count);
    }
    return MORVANE_CODE_SUCCESS;
}
