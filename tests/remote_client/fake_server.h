// A scripted remote pad server for the client tests: it decodes what the
// client sends, keeps a record of it and answers, misbehaves or stays
// silent as each test scripts it.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "morvane/morvane-serial.h"
#include "remote/remote_test_support.h"

namespace morvane::remote::testing {

class FakeServer {
  public:
    using Script = std::function<void(const morvane_messages &request)>;

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    // The client's end of the channel.
    int client_end() const { return client_end_; }

    // What the server does with each request of a type; without a script it
    // stays silent, except that a CLOSE_REQUEST is answered with success.
    void on(morvane_serial_message_types type, Script script);

    // Sends a message to the client as built (its seq_num as set).
    void send(const morvane_messages &message);
    // Sends raw bytes to the client.
    void send_bytes(const Bytes &bytes);
    // Ends the server's side of the channel.
    void hang_up();

    // Everything received so far, in text form, in order.
    std::vector<std::string> received() const;
    size_t count(morvane_serial_message_types type) const;
    // Waits until `count` messages of `type` have arrived.
    void wait_for(morvane_serial_message_types type, size_t count) const;

    // Replies built for a request (seq_num and path taken from it).
    void reply_status(const morvane_messages &request, morvane_serial_message_types type,
                      uint8_t success, const char *error);
    void reply_bulk(const morvane_messages &request, const std::vector<Bytes> &reports);
    void reply_read(const morvane_messages &request, uint8_t success, const Bytes &report);

    static void handle(morvane_messages *message);

  private:
    void received_message(morvane_messages *message);

    int client_end_ = -1;
    int server_end_ = -1;
    morvane_serial_dispatch *dispatch_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> received_;
    std::map<int, size_t> counts_;
    std::map<int, Script> scripts_;
};

}  // namespace morvane::remote::testing
