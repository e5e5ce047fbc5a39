// The fixture of the wine end-to-end tests: the channel host, the stand-in
// module beside the program, the library started with a log capture and a
// hot-plug callback, and a watchdog on the shut-down.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "morvane/morvane-remote-client.h"
#include "support/sim_log_capture.h"
#include "windows/e2e/channel_host_client.h"
#include "windows/e2e/standin_switches.h"
#include "windows/e2e/wine_session.h"

namespace morvane::wine {

// Waits of a native run; the helpers that take them stretch them by the
// runner's slowdown factor.
inline constexpr auto kWait = std::chrono::seconds(10);
inline constexpr auto kDestroyLimit = std::chrono::milliseconds(3000);

// What the stand-in module's own waits are given, in milliseconds.
inline DWORD standin_wait_ms() {
    return static_cast<DWORD>(morvane::testing::patience(std::chrono::milliseconds(5000)).count());
}

class SessionFixture : public ::testing::Test {
  public:
    // The log's warnings and errors, for failure messages.
    std::string problems() const;

  protected:
    explicit SessionFixture(const char *standin_module) : standin(standin_module) {}
    void SetUp() override;
    void TearDown() override;
    // Runs before the library starts.
    virtual void before_start() {}
    // morvane_destroy under the watchdog; TearDown then does nothing more.
    void destroy();
    // The notices about the remote pad (a connect announces the local
    // devices too).
    static std::vector<Notice> pad_notices();

    ChannelHost host;
    StandinSwitches standin;
    morvane::sim::LogCapture log;
    bool destroyed = false;
};

// The remote pad of `driver` end to end: listed as "1" with its model and
// manufacturer, opened, its queued pen reports read in order after the
// version exchange, a setting read and changed, and its unplugging
// announced with the server's local path.
void exercise_remote_pad(SessionFixture &session, ChannelHost &host, const StandinSwitches &standin,
                         const char *driver);

}  // namespace morvane::wine
