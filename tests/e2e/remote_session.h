// One remote session on this machine: the library in this process with the
// test remote driver "PIPEVC", whose peer process is the real pad server
// tandrel-remote-standalone running under simpad-run against simulated
// pads. The pads are changed through simpad-run's control pipe.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "morvane/morvane-ordavis.h"

namespace morvane::e2e {

using Bytes = std::vector<uint8_t>;

struct SessionOptions {
    int pads = 1;
    bool trace = false;  // MORVANE_TRACE=1 on the server
    // The server build whose tick jumps by eleven seconds at every reading
    // while the file `clock_jump_file()` exists (liveness without a real
    // ten-second wait; jumping_tick.cpp).
    bool jumping_clock = false;
    std::string save_display;  // simpad-run --save-display
    bool debug_log = true;     // the server's debug log (level FINE)
    // Control commands that simpad-run carries out before the server starts.
    std::vector<std::string> initial_control;
};

// What the input callbacks received, in order.
class InputLog {
  public:
    static void callback(morvane_device *, morvane_input_report *, uint8_t id, uint8_t *raw,
                         uint32_t length);
    static std::vector<Bytes> taken();
    static void clear();
    // Waits until the callbacks have delivered `count` reports in all, at
    // most `limit` stretched by the runner's slowdown factor.
    static bool wait_for(size_t count, std::chrono::milliseconds limit);
};

// What the hot-plug callbacks received.
struct Notice {
    morvane_hotplug_type type;
    std::string path;
};
class HotplugLog {
  public:
    static void callback(morvane_hotplug_type type, const char *path);
    // Waits until `count` notices came (at most `limit`, stretched as
    // above); those that came.
    static std::vector<Notice> wait_for(size_t count, std::chrono::milliseconds limit);
};

class RemoteSession {
  public:
    // Installs pipevc::stretched_seconds() as the client's request clock.
    explicit RemoteSession(const SessionOptions &options = {});
    // Ends the session if end() did not; the real request clock again.
    ~RemoteSession();
    RemoteSession(const RemoteSession &) = delete;
    RemoteSession &operator=(const RemoteSession &) = delete;

    // The PIPEVC devices of a fresh list (the chain is freed with the session).
    std::vector<morvane_device *> list();
    // A control command of simpad-run.
    void control(const std::string &command);
    // Waits until the server's VERSION_INFO has turned bulk reads on: the
    // first PING comes about 2.5 s after the server started.
    bool wait_for_bulk();
    // morvane_destroy: the driver closes the channel and waits for the peer.
    // The peer's exit code (128 + signal for a signal), -1 when it was
    // killed.
    int end();

    const std::string &folder() const { return folder_; }
    std::string clock_jump_file() const { return folder_ + "/jump"; }
    std::string server_log() const;
    // Bytes the client wrote to and read from the channel.
    Bytes sent() const;
    Bytes received() const;
    // The types of the messages the client has sent, decoded from sent().
    std::vector<int> sent_types() const;

  private:
    std::string folder_;
    int control_fd_ = -1;
    bool ended_ = false;
    std::vector<morvane_device *> lists_;
};

// "input N HEX" for the report.
std::string input_command(int pad, const Bytes &report);
// A pen report whose x and y carry `tag` (32 bits), pen down.
Bytes tagged_coordinate(uint32_t tag);
uint32_t tag_of(const Bytes &coordinate);

}  // namespace morvane::e2e
