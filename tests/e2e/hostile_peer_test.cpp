// Hostile raw peers against the server program: malformed, oversized and
// unknown messages and a flood of bytes. The server neither crashes nor
// grows without bound; it keeps the session or ends it, always with exit
// code 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>

#include "standalone/server_process.h"

namespace morvane::standalone::testing {
namespace {

struct HostileCase {
    const char *name;
    Bytes bytes;
    bool kept;  // the next request is still answered
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes version_info(uint32_t total_len) {
    Wire wire(MORVANE_MESSAGE_VERSION_INFO, 0);
    wire.u32(total_len);
    for (uint32_t i = 0; i < total_len; ++i) wire.u8(static_cast<uint8_t>(i));
    return wire.bytes();
}

std::vector<HostileCase> cases() {
    const Bytes header_only = Wire(MORVANE_MESSAGE_OPEN_REQUEST, 10).bytes();
    return {
        {"NullPaths",
         concat({Wire(MORVANE_MESSAGE_OPEN_REQUEST, 10).u32(0).bytes(),
                 Wire(MORVANE_MESSAGE_CLOSE_REQUEST, 11).u32(0).bytes(),
                 Wire(MORVANE_MESSAGE_READ_REQUEST, 12).u32(0).bytes(),
                 bulk_read_message(13, "", 20),
                 Wire(MORVANE_MESSAGE_GET_FEATURE_REQUEST, 14).u32(0).u8(1).u32(10).bytes(),
                 Wire(MORVANE_MESSAGE_SET_FEATURE_REQUEST, 15).u32(0).u32(2).u8(1).u8(2).bytes()}),
         true},
        {"HugeLengths",
         concat({Wire(MORVANE_MESSAGE_OPEN_REQUEST, 10).u32(0xFFFFFFFF).bytes(),
                 Wire(MORVANE_MESSAGE_SET_FEATURE_REQUEST, 11).text("1").u32(0x7FFFFFFF).bytes(),
                 Wire(MORVANE_MESSAGE_GET_FEATURE_REQUEST, 12)
                     .text("1")
                     .u8(1)
                     .u32(0xFFFFFFFF)
                     .bytes()}),
         false},
        {"HugeCounts",
         concat(
             {bulk_read_message(10, "1", 0xFFFFFFFF), Wire(MORVANE_MESSAGE_READ_BULK_RESPONSE, 11)
                                                          .text("1")
                                                          .u8(1)
                                                          .u32(0xFFFFFFFF)
                                                          .bytes()}),
         false},
        {"UnknownTypes",
         concat({Wire(static_cast<morvane_serial_message_types>(0), 1).bytes(),
                 Wire(static_cast<morvane_serial_message_types>(22), 2).bytes(),
                 Wire(static_cast<morvane_serial_message_types>(255), 3).bytes()}),
         false},
        {"VersionInfoLength0", version_info(0), true},
        {"VersionInfoLength3", version_info(3), true},
        {"VersionInfoLength6", version_info(6), true},
        {"VersionInfoLength5000", version_info(5000), false},
        {"RepliesOfTheServersOwnKinds",
         concat({Wire(MORVANE_MESSAGE_DEVICEENUM_RESPONSE, 10).u8(0).bytes(),
                 Wire(MORVANE_MESSAGE_OPEN_RESPONSE, 11).text("1").u8(1).u32(0).bytes(),
                 Wire(MORVANE_MESSAGE_DEVICE_DETACH, 0).text("/dev/hidraw0").bytes(),
                 Wire(MORVANE_MESSAGE_SET_OUTPUT_REQUEST, 12).text("1").u32(1).u8(9).bytes()}),
         true},
    };
}

void PrintTo(const HostileCase &c, std::ostream *out) {
    *out << c.name;
}

class HostilePeer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePeer, NoCrashAndACleanEnd) {
    ServerProcess server(1);
    server.send(GetParam().bytes);
    // Whatever the hostile bytes answered, then a request of our own.
    server.send(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 99).bytes());
    // Where the session is kept, its answer is bound to come: a generous
    // wait. Where it is not, whatever comes until a short silence is read.
    const auto window = GetParam().kept ? std::chrono::seconds(20) : std::chrono::seconds(3);
    bool answered = false;
    for (MessagePtr reply; (reply = server.next(window)) != nullptr;) {
        if (reply->common.message_id == MORVANE_MESSAGE_DEVICEENUM_RESPONSE &&
            reply->common.seq_num == 99) {
            answered = true;
            EXPECT_EQ(reply->enum_response.device_count, 1);
            break;
        }
    }
    if (GetParam().kept) {
        EXPECT_TRUE(answered);
    }
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePeer, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The growth of the server's resident set that counts as bounded. Under
// AddressSanitizer freed blocks stay in its quarantine (up to 256 MB), so
// there the figure says nothing about the server and is not checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kGrowthLimitKb = 1L << 40;
#else
constexpr long kGrowthLimitKb = 64 * 1024;
#endif

// Sends `bytes` in pieces of a megabyte while the server reads; the peak
// of the server's resident set over the sends. Stops early when the server
// has ended the session.
long flood(ServerProcess &server, const Bytes &bytes) {
    long peak = server.server_memory_kb("VmRSS");
    for (size_t at = 0; at < bytes.size(); at += 1 << 20) {
        const size_t end = std::min(bytes.size(), at + (1 << 20));
        try {
            server.send(Bytes(bytes.begin() + at, bytes.begin() + end));
        } catch (const std::exception &) {
            break;
        }
        peak = std::max(peak, server.server_memory_kb("VmRSS"));
    }
    return peak;
}

TEST(HostilePeerFlood, ThirtyThousandRequestsKeepMemoryBounded) {
    signal(SIGPIPE, SIG_IGN);
    ServerProcess server(1);
    MessagePtr opened = server.ask(path_message(MORVANE_MESSAGE_OPEN_REQUEST, 10, "/dev/hidraw0"));
    ASSERT_NE(opened, nullptr) << server.why_no_message();
    ASSERT_EQ(opened->open_response.success, 1);
    const long before = server.server_memory_kb("VmRSS");
    ASSERT_GT(before, 0);
    Bytes requests;
    for (uint32_t seq = 100; seq < 30100; ++seq) {
        const Bytes one =
            seq % 3 == 0 ? Wire(MORVANE_MESSAGE_PING, 1).bytes()
            : seq % 3 == 1
                ? path_message(MORVANE_MESSAGE_READ_REQUEST, seq, "7")
                : Wire(MORVANE_MESSAGE_GET_FEATURE_REQUEST, seq).text("1").u8(41).u32(16).bytes();
        requests.insert(requests.end(), one.begin(), one.end());
    }
    const long peak = flood(server, requests);
    EXPECT_LT(peak - before, kGrowthLimitKb)
        << "before " << before << " kB, peak " << peak << " kB";
    // Still serving.
    server.send(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 5).bytes());
    bool answered = false;
    for (MessagePtr reply; !answered && (reply = server.next(std::chrono::seconds(20))) != nullptr;)
        answered = reply->common.message_id == MORVANE_MESSAGE_DEVICEENUM_RESPONSE;
    EXPECT_TRUE(answered);
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(20)), 0);
}

TEST(HostilePeerFlood, NoiseEndsTheSessionCleanly) {
    signal(SIGPIPE, SIG_IGN);
    ServerProcess server(1);
    MessagePtr opened = server.ask(path_message(MORVANE_MESSAGE_OPEN_REQUEST, 10, "/dev/hidraw0"));
    ASSERT_NE(opened, nullptr) << server.why_no_message();
    const long before = server.server_memory_kb("VmRSS");
    std::mt19937 random(19);
    Bytes noise(16 << 20);
    for (uint8_t &byte : noise) byte = static_cast<uint8_t>(random());
    const long peak = flood(server, noise);
    EXPECT_LT(peak - before, kGrowthLimitKb)
        << "before " << before << " kB, peak " << peak << " kB";
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace morvane::standalone::testing
