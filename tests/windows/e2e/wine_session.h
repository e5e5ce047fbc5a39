// What the wine end-to-end tests share: what the callbacks received, the
// remote devices of a listing, and a shut-down under a watchdog.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "morvane/morvane-ordavis.h"
#include "support/slowdown.h"

namespace morvane::wine {

using Bytes = std::vector<uint8_t>;

struct Notice {
    morvane_hotplug_type type;
    std::string path;
};

// Hot-plug notices and input reports, in the order they came.
class Received {
  public:
    static void hotplug(morvane_hotplug_type type, const char *path);
    static void input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                      uint32_t length);
    static std::vector<Notice> notices();
    static std::vector<Bytes> inputs();
    // Wait until that many have come in all; false when the time is up.
    static bool wait_for_notices(size_t count, std::chrono::milliseconds limit);
    static bool wait_for_inputs(size_t count, std::chrono::milliseconds limit);
    // Forgets everything received (before every test).
    static void clear();
};

// A listing of all drivers, kept until the object ends.
class Listing {
  public:
    Listing();
    ~Listing();
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;
    // The listed devices of the driver of that name.
    std::vector<morvane_device *> of(const char *driver) const;

  private:
    morvane_device *chain_ = nullptr;
};

// Runs morvane_destroy; when it has not returned within `limit` (stretched
// by the runner's slowdown factor, as every wait here) the test fails and
// the process ends at once (nothing else can end a hung destroy).
void destroy_within(std::chrono::milliseconds limit);

// Polls `done` every 10 ms until it holds or `limit` has passed.
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + morvane::testing::patience(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(10);
    }
    return true;
}

}  // namespace morvane::wine
