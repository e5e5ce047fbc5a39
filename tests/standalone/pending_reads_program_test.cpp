// A peer that floods one pad with read requests it never gets input for:
// the server program keeps a bounded number of them pending, stays small,
// and still answers another pad's reads promptly.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "standalone/server.h"
#include "standalone/server_process.h"
#include "support/slowdown.h"

namespace morvane::standalone::testing {
namespace {

using morvane::testing::patience;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Under the sanitizers or an emulator (a runner's slowdown factor) the
// server is several times slower and its memory figures are the
// sanitizer's or the emulator's: fewer requests, still far past the limit,
// so that the count of refusals shows the bound, and no memory bound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
bool full_flood() {
    return !kSanitized && morvane::testing::slowdown() == 1;
}
constexpr long kMemoryLimitKb = 32 * 1024;
// Another pad's reads are answered at once, not after the one-second read
// wait of a pad's pump: their median stays far below it.
constexpr milliseconds kMedianLimit{250};

std::string open_pad(ServerProcess &server, uint32_t seq, const std::string &path) {
    MessagePtr reply = server.ask(path_message(MORVANE_MESSAGE_OPEN_REQUEST, seq, path));
    if (reply == nullptr || reply->common.message_id != MORVANE_MESSAGE_OPEN_RESPONSE ||
        reply->open_response.success != 1)
        return "";
    return reply->open_response.path;
}

std::string coordinate_hex(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "01%02X01020304", number & 0xFF);
    return text;
}

std::string report_text(const morvane_messages &reply) {
    const auto &r = reply.read_response;
    return r.report != nullptr ? std::string(reinterpret_cast<const char *>(r.report), r.report_len)
                               : "";
}

TEST(ServerProgramPendingReads, AFloodOfReadsOnAnIdlePadStaysBounded) {
    signal(SIGPIPE, SIG_IGN);
    ServerProcess server(2, false, ServerProcess::Log::None);
    // The flood is built before a pad is open: the server takes a client
    // that has pads open and says nothing for ten seconds for gone, and
    // building the requests can take that long on a slow run. A listing
    // names the pads without opening them.
    MessagePtr listing = server.ask(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 9).bytes());
    ASSERT_NE(listing, nullptr) << server.why_no_message();
    ASSERT_EQ(listing->common.message_id, MORVANE_MESSAGE_DEVICEENUM_RESPONSE);
    ASSERT_EQ(listing->enum_response.device_count, 2);
    const std::string listed_first = listing->enum_response.device_list[0].path;

    const uint32_t requests = full_flood() ? 1'000'000 : 100'000;
    Bytes flood;
    for (uint32_t i = 0; i < requests; ++i) {
        const Bytes read = path_message(MORVANE_MESSAGE_READ_REQUEST, 1000 + i, listed_first);
        flood.insert(flood.end(), read.begin(), read.end());
    }
    const std::string idle = open_pad(server, 10, "/dev/hidraw0");
    const std::string busy = open_pad(server, 11, "/dev/hidraw1");
    ASSERT_EQ(idle, listed_first) << "the first pad listed is /dev/hidraw0";
    ASSERT_FALSE(busy.empty());
    const auto flood_began = std::chrono::steady_clock::now();
    for (size_t at = 0; at < flood.size(); at += 1 << 20)
        server.send(
            Bytes(flood.begin() + at, flood.begin() + std::min(flood.size(), at + (1 << 20))));
    // Requests are handled in order: once the PONG is back, all have been.
    server.send(Wire(MORVANE_MESSAGE_PING, 1).bytes());
    const std::string refusal = "Too many reads are pending for the device: " + idle;
    uint32_t refused = 0;
    bool ponged = false;
    for (MessagePtr reply; !ponged && (reply = server.next(seconds(120))) != nullptr;) {
        ponged = reply->common.message_id == MORVANE_MESSAGE_PONG;
        refused += reply->common.message_id == MORVANE_MESSAGE_READ_RESPONSE &&
                   reply->read_response.success == 0 && report_text(*reply) == refusal;
    }
    ASSERT_TRUE(ponged) << server.why_no_message();
    const double flood_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_began).count();
    EXPECT_EQ(refused, requests - MORVANE_REMOTE_PENDING_READ_LIMIT);
    const long peak_kb = server.server_memory_kb("VmHWM");
    const long resident_kb = server.server_memory_kb("VmRSS");

    // Another pad's reads: the time from the request to its reply, with the
    // pad's input sent right after the request.
    std::vector<double> times_ms;
    for (uint32_t i = 0; i < 21; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        server.send(path_message(MORVANE_MESSAGE_READ_REQUEST, 2'000'000 + i, busy));
        server.control("input 1 " + coordinate_hex(static_cast<int>(i)));
        MessagePtr reply = server.next(seconds(20));
        ASSERT_NE(reply, nullptr) << "read " << i << ": " << server.why_no_message();
        ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_RESPONSE);
        ASSERT_EQ(reply->common.seq_num, 2'000'000 + i);
        ASSERT_EQ(reply->read_response.success, 1) << report_text(*reply);
        times_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                .count());
    }
    std::sort(times_ms.begin(), times_ms.end());
    const double median_ms = times_ms[times_ms.size() / 2];
    std::printf(
        "%u reads of an idle pad: handled in %.1f s; server peak %ld kB, now %ld kB; "
        "another pad's read: median %.2f ms, slowest %.2f ms\n",
        requests, flood_seconds, peak_kb, resident_kb, median_ms, times_ms.back());
    EXPECT_LT(median_ms, static_cast<double>(patience(kMedianLimit).count()));
    if (full_flood()) {
        EXPECT_GT(peak_kb, 0);
        EXPECT_LT(peak_kb, kMemoryLimitKb);
    }

    // The reads kept are the first ones: input of the idle pad answers the
    // oldest.
    server.control("input 0 " + coordinate_hex(7));
    MessagePtr reply = server.next(seconds(20));
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    EXPECT_EQ(reply->common.seq_num, 1000u);
    EXPECT_EQ(reply->read_response.success, 1);
    EXPECT_EQ(server.close_and_wait(seconds(20)), 0);
}

}  // namespace
}  // namespace morvane::standalone::testing
