// A client that stops reading its channel for a while: the pad's input
// keeps flowing into the server's queue, and none of it is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "standalone/server_fixture.h"
#include "support/slowdown.h"

namespace morvane::standalone::testing {
namespace {

using std::chrono::milliseconds;

// A coordinate report numbered in its first two data bytes.
Bytes numbered(int number) {
    return {1, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 3, 4, 5};
}

int number_of(const Bytes &report) {
    return report.size() == 6 ? report[1] | report[2] << 8 : -1;
}

// A pad's own input buffer (the kernel's hidraw buffer holds 64 reports):
// a report that finds it full is lost. The server's read thread gets a
// generous grace (stretched by the runner's slowdown factor) before a full
// buffer counts.
constexpr size_t kPadBuffer = 64;
constexpr milliseconds kGrace{1000};

// Sends `count` reports at 1000 a second; the number lost.
int send_at_one_per_millisecond(sim::SimPad &pad, int first, int count) {
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        due += milliseconds(1);
        std::this_thread::sleep_until(due);
        const auto grace_ends =
            std::chrono::steady_clock::now() + morvane::testing::patience(kGrace);
        while (pad.pending_input() >= kPadBuffer) {
            if (std::chrono::steady_clock::now() > grace_ends)
                return count - i;
            std::this_thread::yield();
        }
        pad.push_input(numbered(first + i));
    }
    return 0;
}

// The pump is inside the send of the reply to read `seq` of the pad (its
// first report) when the client stops reading the channel.
void hold_reply_to_read(sim::SimPad &pad0, uint32_t seq, const std::string &alias) {
    hold_channel();
    deliver(bulk_read(seq, alias, 20));
    pad0.push_input(numbered(0));
    wait_for_held_send();
}

class StalledChannelTest : public ServerFixture {};

TEST_F(StalledChannelTest, InputDuringAHalfSecondStallIsAllDelivered) {
    MessagePtr opened = ask(path_request(MORVANE_MESSAGE_OPEN_REQUEST, 10, "sim:0"));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->open_response.success, 1);
    const std::string alias = opened->open_response.path;

    // The pump is inside the send of a read reply when the client stops
    // reading.
    hold_reply_to_read(*pad0, 11, alias);
    constexpr int kReports = 500;  // 500 ms at 1000 reports a second
    const int lost = send_at_one_per_millisecond(*pad0, 1, kReports);
    release_channel();
    EXPECT_EQ(lost, 0);

    std::vector<int> numbers;
    for (uint32_t seq = 12; numbers.size() < kReports + 1u - lost && seq < 100; ++seq) {
        MessagePtr reply = next_reply();
        ASSERT_NE(reply, nullptr) << "after " << numbers.size() << " reports";
        ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
        ASSERT_EQ(reply->read_bulk_resp.success, 1) << reply->read_bulk_resp.error_msg;
        for (const Bytes &report : bulk_reports(*reply)) numbers.push_back(number_of(report));
        if (numbers.size() < kReports + 1u - lost)
            deliver(bulk_read(seq, alias, 20));
    }
    std::vector<int> all(kReports + 1 - lost);
    for (int i = 0; i < static_cast<int>(all.size()); ++i) all[i] = i;
    EXPECT_EQ(numbers, all);
}

// A turn taken before its sender waits (the pump's, taken under the queue
// locks and sent after them) may be waited for after a later one: when the
// channel frees, every waiting sender goes, in turn order.
TEST_F(StalledChannelTest, SendersWaitingOutOfTurnOrderAllLeaveInTurnOrder) {
    const auto send = [](uint32_t seq, SendTurn turn) {
        send_quiet(new_message(MORVANE_MESSAGE_PONG, seq), QuietSend::ReadReply, turn);
    };
    hold_channel();
    std::vector<std::thread> senders;
    senders.emplace_back(send, 1, take_send_turn());
    wait_for_held_send();
    const SendTurn second = take_send_turn();
    const SendTurn third = take_send_turn();
    senders.emplace_back(send, 3, third);  // the later turn waits first
    EXPECT_TRUE(eventually([] { return sends_waiting_for_turn() == 1; }));
    senders.emplace_back(send, 2, second);
    EXPECT_TRUE(eventually([] { return sends_waiting_for_turn() == 2; }));
    release_channel();

    std::vector<uint32_t> order;
    while (order.size() < senders.size()) {
        MessagePtr sent = next_sent();
        if (sent == nullptr)
            break;
        order.push_back(sent->common.seq_num);
    }
    // Senders that wait for ever are left behind: the test fails instead of
    // hanging.
    const bool all_sent = order.size() == senders.size();
    for (std::thread &sender : senders) {
        if (all_sent)
            sender.join();
        else
            sender.detach();
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3})) << "a sender missed its turn";
}

// While the reply to a read waits in a channel the client does not read, a
// later message about the same pad (the close's reply, the unplug's notice)
// waits for it instead of overtaking it, and the pads' input still flows
// into the queue.
enum class Later { Close, Unplug };

struct OrderCase {
    const char *name;
    Later later;
    morvane_serial_message_types type;
};

void PrintTo(const OrderCase &value, std::ostream *out) {
    *out << value.name;
}

class ReplyOrderTest : public ServerFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ReplyOrderTest, AHeldReadReplyLeavesBeforeALaterMessageOfItsPad) {
    MessagePtr opened = ask(path_request(MORVANE_MESSAGE_OPEN_REQUEST, 9, "sim:1"));
    ASSERT_EQ(opened->open_response.success, 1);
    opened = ask(path_request(MORVANE_MESSAGE_OPEN_REQUEST, 10, "sim:0"));
    ASSERT_EQ(opened->open_response.success, 1);
    const std::string alias = opened->open_response.path;

    hold_reply_to_read(*pad0, 11, alias);
    std::thread later([&] {
        if (GetParam().later == Later::Close) {
            deliver(path_request(MORVANE_MESSAGE_CLOSE_REQUEST, 12, alias));
        } else {
            pad0->unplug();
            morvane_remote_hotplug_callback(MORVANE_HOTPLUG_DETACHED, "sim:0");
        }
    });
    // The later message is ready: it waits for its turn, or it has entered
    // the channel beside the read's reply.
    EXPECT_TRUE(eventually([] { return sends_waiting_for_turn() + held_sends() >= 2; }));
    EXPECT_EQ(held_sends(), 1) << "a later message entered the channel before the read's reply";
    // No pad's read thread waits for the channel.
    pad1->push_input(numbered(1));
    EXPECT_TRUE(eventually([] { return queued() == 1; }));
    release_channel();
    later.join();

    MessagePtr first = next_reply();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(first->common.seq_num, 11u);
    EXPECT_EQ(bulk_reports(*first), std::vector<Bytes>{numbered(0)});
    MessagePtr second = next_reply();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->common.message_id, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyOrderTest,
    ::testing::Values(OrderCase{"Close", Later::Close, MORVANE_MESSAGE_CLOSE_RESPONSE},
                      OrderCase{"Unplug", Later::Unplug, MORVANE_MESSAGE_DEVICE_DETACH}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane::standalone::testing
