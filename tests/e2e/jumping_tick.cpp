// Linked into a test build of the pad server: its tick runs with the
// platform's until the file named by MORVANE_E2E_CLOCK_JUMP exists; from
// then on every reading is eleven seconds later than the one before, so a
// test sees the server find a silent client without waiting ten real
// seconds. Every reading jumps, not only the first: a message the server
// was handling when the file appeared takes its "last heard" time after
// the jump, and the next message still finds the silence. Removing the
// file keeps the time reached and lets the tick run normally again.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "standalone/platform.h"
#include "standalone/server.h"

namespace {

constexpr uint32_t kJumpMs = 11000;

uint32_t jumping_tick() {
    static const char *const file = std::getenv("MORVANE_E2E_CLOCK_JUMP");
    static std::atomic<uint32_t> jumped{0};
    struct stat info;
    if (file != nullptr && ::stat(file, &info) == 0)
        jumped += kJumpMs;
    return morvane::standalone::platform::tick_ms() + jumped.load();
}

[[maybe_unused]] const bool installed = [] {
    morvane::standalone::set_tick_source_for_testing(jumping_tick);
    return true;
}();

}  // namespace
