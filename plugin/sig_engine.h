// The signature engine the host passes to most handler callbacks.
#ifndef MORVANE_PLUGIN_SIG_ENGINE_H
#define MORVANE_PLUGIN_SIG_ENGINE_H

#include <cstdint>
#include <optional>
#include <string>

#include "host_interface.h"

namespace morvane::pdf {

struct SigEngine {
    explicit SigEngine(bool ui) : user_interface(ui ? 1 : 0) {}

    std::optional<std::string> capture_path;  // last non-empty capture file
    double pending_aspect_ratio = 0;          // 0: none
    HostText error_text = nullptr;            // last failure caught in a callback
    std::uint64_t reserved = 0;
    std::uint64_t logged_in = 0;
    std::uint8_t user_interface;
};

inline SigEngine *as_engine(SigEngineRef ref) {
    return static_cast<SigEngine *>(ref);
}

}  // namespace morvane::pdf

#endif
