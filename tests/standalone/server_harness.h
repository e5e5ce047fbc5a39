// In-process harness of the server: its state without the channel, every
// message it sends decoded and kept, and small builders of requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "morvane/morvane-serial.h"
#include "remote/remote_test_support.h"
#include "standalone/server.h"

namespace morvane::standalone::testing {

using remote::testing::Bytes;
using remote::testing::MessagePtr;

// Creates the server state (no threads) and captures what it sends; drops
// the input and pending reads an earlier test left.
void install_capture();

// The next message the server sent, waiting up to `limit` (a native run's
// wait, stretched by the runner's slowdown factor) for it; null when none
// came.
MessagePtr next_sent(std::chrono::milliseconds limit = std::chrono::seconds(10));
// The next sent message that is not a PING.
MessagePtr next_reply(std::chrono::milliseconds limit = std::chrono::seconds(10));
// Every message sent so far and not yet taken, without waiting.
std::vector<MessagePtr> take_sent();
// Encoded sizes of every message sent, in order.
std::vector<uint32_t> sent_sizes();

// A client that stops reading its channel: while held, every send waits
// inside the channel's write until the channel is released.
void hold_channel();
void release_channel();
// Waits until a send waits on the held channel.
void wait_for_held_send();
// How many sends wait on the held channel now.
int held_sends();
// Lets the server's next `succeeding` message allocations through, then
// fails every one until the test calls set_allocation_for_testing(nullptr).
void fail_allocations_after(int succeeding);

// Waits until `condition` holds, looking again every millisecond; false
// when it still does not after `limit`.
bool eventually(const std::function<bool()> &condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// Requests, as the decoder would hand them to the handler.
MessagePtr path_request(morvane_serial_message_types type, uint32_t seq, const std::string &path);
MessagePtr bulk_read(uint32_t seq, const std::string &path, uint32_t maximum);
MessagePtr get_feature(uint32_t seq, const std::string &path, uint8_t id, uint32_t length);
MessagePtr set_feature(uint32_t seq, const std::string &path, const Bytes &report);

// Hands a request to the server's message handler (which frees it).
void deliver(MessagePtr request);

// How many entries (every device's) the server's input queue holds now.
size_t queued();

// The report bytes of a bulk reply, one vector per report.
std::vector<Bytes> bulk_reports(const morvane_messages &reply);
std::string text_of(const uint8_t *bytes, uint32_t length);

}  // namespace morvane::standalone::testing
