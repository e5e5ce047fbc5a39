// The main thread's loop: the channel's bytes into the server's dispatch.
#pragma once

#include "morvane/morvane-serial.h"

namespace morvane::standalone {

enum class ChannelEnd { ReadFailed, DispatchRefused };

// Reads standard input in chunks, records each in the trace and appends it
// to the dispatch, waiting for room while the ring is full. Returns why it
// ended.
ChannelEnd run_channel_loop(morvane_serial_dispatch *dispatch);

}  // namespace morvane::standalone
