// Time in a remote session: a silent client, a slow open, and the trace of
// what crossed the channel.
#include <pcap/pcap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "e2e/remote_session.h"
#include "pipevc/pipevc_driver.h"
#include "remote/dispatch_internal.h"
#include "remote/remote_test_support.h"

namespace morvane::e2e {
namespace {

constexpr auto kWait = std::chrono::seconds(10);

TEST(RemoteLiveness, ASilentClientHasItsPadsClosedAndItsReadFailed) {
    SessionOptions options;
    options.jumping_clock = true;
    RemoteSession session(options);
    morvane_device *pad = session.list().at(0);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    std::atomic<int> read_result{-1};
    std::thread reader([&] { read_result = morvane_device_read(pad); });
    // Eleven seconds of silence on the server's clock; the next message the
    // client sends (the read request, or the PONG to the next PING) finds it.
    std::ofstream(session.clock_jump_file()) << "\n";
    reader.join();
    std::remove(session.clock_jump_file().c_str());
    EXPECT_EQ(read_result.load(), MORVANE_CODE_ERROR);
    EXPECT_EQ(pad->open, 0);
    const std::string log = session.server_log();
    EXPECT_NE(log.find("Pingpong timeout occurred, closing open devices."), std::string::npos);
    EXPECT_NE(log.find("Freeing device because of timeout: /dev/hidraw0"), std::string::npos);

    // The session lives on: the pad opens again and delivers.
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    morvane_register_input_callback(pad, InputLog::callback);
    session.control(input_command(0, tagged_coordinate(5)));
    ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(InputLog::taken(), std::vector<Bytes>{tagged_coordinate(5)});
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
}

// The client's request clock: the session's, and besides four more seconds
// for each real one while `fast` is set (five times as fast as the
// system's clock on a native run), then steady again from where it stood.
std::mutex clock_mutex;
bool fast = false;
time_t fast_since = 0;
time_t offset = 0;
time_t client_clock() {
    std::lock_guard lock(clock_mutex);
    const time_t now = time(nullptr);
    return pipevc::stretched_seconds() + offset + (fast ? 4 * (now - fast_since) : 0);
}
void set_fast(bool on) {
    std::lock_guard lock(clock_mutex);
    const time_t now = time(nullptr);
    if (fast)
        offset += 4 * (now - fast_since);
    fast = on;
    fast_since = now;
}

TEST(RemoteLiveness, ASlowOpenTimesOutIsClosedAndALaterOpenSucceeds) {
    // Thirty status reads of start-up: about three seconds in the server,
    // about fifteen on the client's fast clock.
    SessionOptions options;
    options.initial_control = {"initialising 0 30"};
    RemoteSession session(options);
    morvane_device *pad = session.list().at(0);
    remote::set_clock_for_testing(client_clock);  // goes on from the session's
    set_fast(true);
    EXPECT_EQ(morvane_open_device(pad), MORVANE_CODE_ERROR);
    set_fast(false);
    EXPECT_EQ(pad->open, 0);

    // Handled in order on the server: the slow open, the close that
    // followed the time-out, then this open.
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    EXPECT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(session.end(), 0);
    remote::set_clock_for_testing(nullptr);
    const std::string log = session.server_log();
    const size_t first_open = log.find("MORVANE_MESSAGE_OPEN_RESPONSE");
    ASSERT_NE(first_open, std::string::npos);
    const size_t close = log.find("MORVANE_MESSAGE_CLOSE_RESPONSE", first_open);
    ASSERT_NE(close, std::string::npos);
    EXPECT_NE(log.find("MORVANE_MESSAGE_OPEN_RESPONSE", close), std::string::npos);
}

TEST(RemoteTrace, TheServersTraceHoldsExactlyTheBytesExchanged) {
    SessionOptions options;
    options.trace = true;
    RemoteSession session(options);
    morvane_device *pad = session.list().at(0);
    ASSERT_EQ(morvane_open_device(pad), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
    session.control(input_command(0, tagged_coordinate(3)));
    ASSERT_EQ(morvane_device_read(pad), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(morvane_close_device(pad), MORVANE_CODE_SUCCESS);
    ASSERT_EQ(session.end(), 0);

    const std::vector<std::string> traces =
        remote::testing::files_ending_in(session.folder(), ".pcap");
    ASSERT_EQ(traces.size(), 1u);
    const std::string &path = traces[0];
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *pcap = pcap_open_offline(path.c_str(), error);
    ASSERT_NE(pcap, nullptr) << error;
    Bytes reads;
    Bytes writes;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    while (pcap_next_ex(pcap, &header, &data) == 1) {
        ASSERT_GE(header->caplen, 42u);
        Bytes &direction = data[0] == 1 ? reads : writes;
        direction.insert(direction.end(), data + 42, data + header->caplen);
    }
    pcap_close(pcap);
    // What the server read is what the client wrote, and the other way.
    EXPECT_EQ(reads, session.sent());
    // The server may have written a PING after the client stopped reading.
    const Bytes received = session.received();
    ASSERT_GE(writes.size(), received.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), writes.begin()));
    const Bytes ping = {MORVANE_MESSAGE_PING, 1, 0, 0, 0};
    for (size_t at = received.size(); at < writes.size(); at += ping.size())
        EXPECT_EQ(Bytes(writes.begin() + at, writes.begin() + std::min(at + 5, writes.size())),
                  ping);
    EXPECT_GT(reads.size(), 0u);
}

}  // namespace
}  // namespace morvane::e2e
