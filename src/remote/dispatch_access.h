// What programs and drivers that feed a dispatch use of it beyond the
// protocol's public header: whether its reader is closing, and appending
// received bytes to its receive ring.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/internal_api.h"
#include "morvane/morvane-serial.h"

namespace morvane::remote {

// Whether the dispatch's reader is closing (its threads set the flag; read
// atomically).
inline bool reader_closing(morvane_serial_dispatch *dispatch) {
    return std::atomic_ref<uint8_t>(dispatch->read_thread_closing).load() != 0;
}

// Appends all `count` bytes, waiting for free space as the decoder takes
// bytes out. False when the dispatch closes first.
MORVANE_INTERNAL_API bool append_all(morvane_serial_dispatch *dispatch, const uint8_t *bytes,
                                     uint32_t count);

}  // namespace morvane::remote
