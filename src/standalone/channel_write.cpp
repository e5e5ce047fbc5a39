// The dispatch's write function: one whole message on standard output.
#include <mutex>

#include "standalone/platform.h"
#include "standalone/server.h"

namespace {

// Held for a whole message, so messages of different threads never
// interleave their bytes.
std::mutex channel_mutex;

}  // namespace

extern "C" morvane_error_code morvane_vc_write(const uint8_t *bytes, uint32_t length) {
    if (length == 0)
        return MORVANE_CODE_SUCCESS;
    if (bytes == nullptr)
        return MORVANE_CODE_ERROR;
    std::lock_guard lock(channel_mutex);
    uint32_t written = 0;
    while (written < length) {
        const long count =
            morvane::standalone::platform::write_channel(bytes + written, length - written);
        if (count < 0)
            return MORVANE_CODE_ERROR;
        written += static_cast<uint32_t>(count);
    }
    return MORVANE_CODE_SUCCESS;
}
