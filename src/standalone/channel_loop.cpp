// The main thread's loop over standard input.
#include "standalone/channel_loop.h"

#include "morvane/morvane-trace.h"
#include "remote/dispatch_access.h"
#include "standalone/platform.h"
#include "standalone/server.h"
#include "standalone/server_log.h"

namespace morvane::standalone {

ChannelEnd run_channel_loop(morvane_serial_dispatch *dispatch) {
    uint8_t chunk[MORVANE_REMOTE_CHANNEL_CHUNK];
    for (;;) {
        const long count = platform::read_channel(chunk, sizeof chunk);
        if (count <= 0)
            return ChannelEnd::ReadFailed;
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Got %i bytes from remote channel.",
                    static_cast<int>(count));
        morvane_debug_write_trace(chunk, static_cast<uint32_t>(count),
                                  MORVANE_TRACE_DIRECTION_READ);
        // A full ring holds the channel back until the decoder makes room;
        // only a dispatch whose stream has failed refuses.
        if (!morvane::remote::append_all(dispatch, chunk, static_cast<uint32_t>(count)))
            return ChannelEnd::DispatchRefused;
    }
}

}  // namespace morvane::standalone
