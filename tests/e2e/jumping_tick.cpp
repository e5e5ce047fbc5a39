// Linked into a test build of the pad server: its tick runs with the
// platform's, and jumps eleven seconds ahead once the file named by
// MORVANE_E2E_CLOCK_JUMP exists, so a test sees the server find a silent
// client without waiting ten real seconds.
#include <sys/stat.h>

#include <cstdlib>

#include "standalone/platform.h"
#include "standalone/server.h"

namespace {

constexpr uint32_t kJumpMs = 11000;

uint32_t jumping_tick() {
    static const char *const file = std::getenv("MORVANE_E2E_CLOCK_JUMP");
    struct stat info;
    const bool jumped = file != nullptr && ::stat(file, &info) == 0;
    return morvane::standalone::platform::tick_ms() + (jumped ? kJumpMs : 0);
}

[[maybe_unused]] const bool installed = [] {
    morvane::standalone::set_tick_source_for_testing(jumping_tick);
    return true;
}();

}  // namespace
