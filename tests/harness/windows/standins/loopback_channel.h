// What the test-only channel modules share: a virtual channel is a loopback
// TCP connection to the port named in MORVANE_TEST_CHANNEL_PORT (the
// channel host of the wine end-to-end runs), handed out as an opaque
// handle; buffers handed to the caller are counted until released.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace morvane::standin {

// A connected channel. `broken` makes every later read, write and query
// fail, as after the session went away.
struct Channel {
    SOCKET socket = INVALID_SOCKET;
    std::atomic<bool> broken{false};
    // Ends the connection: a waiting read returns, the peer sees its end.
    void end();
    virtual ~Channel();
};

// Connects to the test's port; INVALID_SOCKET (and the last error set)
// when there is no port or no listener.
SOCKET connect_to_test_port();

// Receives up to `size` bytes; false (last error set) when the channel is
// broken or has ended.
bool receive_some(Channel &channel, char *buffer, uint32_t size, uint32_t &received);
// Sends up to `length` bytes, at most `limit` of them when it is not 0;
// false (last error set) when the channel is broken.
bool send_some(Channel &channel, const char *bytes, uint32_t length, uint32_t limit,
               uint32_t &sent);

// Open channels by handle. Each module has one table, and exports the
// test's probes over it: standin_break_channels (the session went away:
// every open channel fails from now on), standin_open_channels,
// standin_outstanding_buffers and standin_received_bytes.
class ChannelTable {
  public:
    void *add(std::shared_ptr<Channel> channel);
    std::shared_ptr<Channel> find(void *handle);
    std::shared_ptr<Channel> remove(void *handle);
    void break_all();
    int count();

  private:
    std::mutex mutex_;
    std::map<void *, std::shared_ptr<Channel>> channels_;
};

// Every byte received from the test's port so far, in order (the first
// megabytes of it): copies up to `capacity` bytes, returns how many there are.
void record_received(const char *bytes, size_t size);
size_t copy_received(char *buffer, size_t capacity);

// The module's open channels.
ChannelTable &channels();

// Copies `bytes` into a buffer the caller releases with release_buffer.
void *new_buffer(const void *bytes, size_t size);
void release_buffer(void *buffer);
int outstanding_buffers();

}  // namespace morvane::standin
