// The server program under test: tandrel-remote-standalone started through
// simpad-run against simulated pads, its standard input and output joined to
// a raw protocol peer, and its pads changed through simpad-run's control
// pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "remote/remote_test_support.h"
#include "support/slowdown.h"

namespace morvane::standalone::testing {

using remote::testing::Bytes;
using remote::testing::MessagePtr;

// Requests as raw protocol bytes: header (type, sequence number
// little-endian), then the body, lengths big-endian.
class Wire {
  public:
    Wire(morvane_serial_message_types type, uint32_t seq);
    Wire &u8(uint8_t value);
    Wire &u32(uint32_t value);
    Wire &text(const std::string &text);  // length, then the bytes
    const Bytes &bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

Bytes path_message(morvane_serial_message_types type, uint32_t seq, const std::string &path);
Bytes bulk_read_message(uint32_t seq, const std::string &path, uint32_t maximum);

class ServerProcess {
  public:
    enum class Log { All, None };

    // Starts the server against `pads` simulated pads, with the debug log
    // (unless `log` is None, and the trace when `trace` is set) written into
    // a folder of its own.
    explicit ServerProcess(int pads, bool trace = false, Log log = Log::All);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    void send(const Bytes &bytes);
    // A control command of simpad-run ("input 0 0102...", "unplug 0", ...).
    void control(const std::string &command);
    // The next message other than a PING, waiting up to `limit` (a native
    // run's wait, stretched by the runner's slowdown factor); null when none
    // came, and at once when the server's output has ended and every
    // message in it has been taken.
    MessagePtr next(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // The next message, PINGs included, waiting up to `limit`; null as for
    // next().
    MessagePtr next_sent(std::chrono::milliseconds limit);
    // Sends the request and returns the next message.
    MessagePtr ask(const Bytes &request);
    // For a failure message after next() gave null: whether the wait ran
    // out or the server's output ended, and then how simpad-run (which ends
    // as the server did) ended.
    std::string why_no_message();

    // Closes standard input and waits for the end: the exit status, or none
    // when it did not end within `limit` (stretched as for next()).
    std::optional<int> close_and_wait(std::chrono::milliseconds limit);
    // Waits for the end with standard input left open: the exit status, or
    // none when it did not end within `limit`.
    std::optional<int> wait_for_end(std::chrono::milliseconds limit);

    const std::string &folder() const { return folder_; }
    // simpad-run's process id (the server is its child).
    pid_t pid() const { return child_; }
    // The server's process id; -1 when it cannot be read.
    pid_t server_pid() const;
    // A figure of the server's /proc status in kilobytes ("VmRSS",
    // "VmHWM"); -1 when it cannot be read.
    long server_memory_kb(const std::string &field) const;
    // Every byte sent to the server and read from it so far.
    Bytes sent_bytes() const;
    Bytes received_bytes() const;
    // The text of the debug log file(s) of the server.
    std::string log_text() const;

  private:
    void read_output();

    std::string folder_;
    std::string control_path_;
    pid_t child_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    int control_fd_ = -1;
    std::thread reader_;
    mutable std::mutex bytes_mutex_;
    Bytes sent_;
    Bytes received_;
    std::optional<int> status_;
};

}  // namespace morvane::standalone::testing
