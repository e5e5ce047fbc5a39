// The wine side of the end-to-end runs: starts the Linux channel host
// (tests/harness/windows/host) for this test process, names its loopback port to the
// stand-in channel modules (MORVANE_TEST_CHANNEL_PORT) and sends it control
// commands. The host, its simpad-run and its pad servers end when this
// object (or the process) ends.
#pragma once

#include <cstdint>
#include <string>

namespace morvane::wine {

class ChannelHost {
  public:
    ChannelHost() = default;
    ~ChannelHost();
    ChannelHost(const ChannelHost &) = delete;
    ChannelHost &operator=(const ChannelHost &) = delete;

    // Starts the host and waits for its report; false (with `error()`) when
    // it does not come within 20 s.
    bool start();
    const std::string &error() const { return error_; }

    // One command of simpad-run's control pipe ("unplug 0"); true on "ok".
    bool control(const std::string &command);
    // Pad servers running now, -1 when the host does not answer.
    int servers();
    // Waits up to `ms` (stretched by the runner's slowdown factor) until
    // `count` servers run.
    bool wait_for_servers(int count, int ms);
    // The servers' debug logs, read whole.
    std::string server_log() const;

    const std::string &model() const { return model_; }
    const std::string &manufacturer() const { return manufacturer_; }

  private:
    bool read_line(std::string &line);
    bool fail(const std::string &what);

    uintptr_t socket_ = ~uintptr_t{0};  // a SOCKET
    std::string pending_;
    std::string folder_;  // as wine sees it
    std::string model_;
    std::string manufacturer_;
    std::string error_;
};

}  // namespace morvane::wine
