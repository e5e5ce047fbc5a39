// The trace of a server run, read back with libpcap: every record well
// formed, and each direction's bytes exactly what crossed the channel.
#include <pcap/pcap.h>

#include <gtest/gtest.h>

#include "standalone/server_process.h"

namespace morvane::standalone::testing {
namespace {

// Takes the last .pcap file found in the folder, or an empty string when there is none; the
// assertion on an empty path turns that into a failure.
std::string trace_file(const std::string &folder) {
    const std::vector<std::string> found = remote::testing::files_ending_in(folder, ".pcap");
    return found.empty() ? "" : found.back();
}

// Starts the server with the trace on and drives both directions: listing, version exchange, open,
// a bulk read answered by pad input, a feature read and a close. Closing standard input and
// requiring exit status 0 makes sure the trace is complete before it is read.
TEST(ServerTrace, RecordsEveryChunkReadAndEveryMessageWritten) {
    ServerProcess server(1, true);
    server.ask(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 10).bytes());
    server.ask(Wire(MORVANE_MESSAGE_VERSION_INFO, 0).u32(4).u8(2).u8(0).u8(0).u8(1).bytes());
    MessagePtr opened = server.ask(path_message(MORVANE_MESSAGE_OPEN_REQUEST, 11, "/dev/hidraw0"));
    ASSERT_NE(opened, nullptr) << server.why_no_message();
    ASSERT_EQ(opened->open_response.success, 1);
    const std::string alias = opened->open_response.path;
    server.send(bulk_read_message(12, alias, 20));
    server.control("input 0 01AA01020304");
    ASSERT_NE(server.next(), nullptr) << server.why_no_message();
    server.ask(Wire(MORVANE_MESSAGE_GET_FEATURE_REQUEST, 13).text(alias).u8(100).u32(10).bytes());
    server.ask(path_message(MORVANE_MESSAGE_CLOSE_REQUEST, 14, alias));
    ASSERT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);

    const std::string path = trace_file(server.folder());
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find("/morvane-trace-remote-"), std::string::npos) << path;
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *pcap = pcap_open_offline(path.c_str(), error);
    ASSERT_NE(pcap, nullptr) << error;
    EXPECT_EQ(pcap_datalink(pcap), DLT_EN10MB);
    Bytes reads;
    Bytes writes;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    int result;
    // Each record is a 42-byte frame header (14 Ethernet, 20 IPv4, 8 UDP) followed by n payload
    // bytes. The first destination-address byte marks the direction: 1 means bytes the server
    // read. For a 10-byte chunk, the IP length is 38 and the UDP length 18.
    while ((result = pcap_next_ex(pcap, &header, &data)) == 1) {
        ASSERT_EQ(header->caplen, header->len);
        ASSERT_GE(header->caplen, 42u);
        const uint32_t n = header->caplen - 42;
        const bool read = data[0] == 1;
        EXPECT_EQ((data[12] << 8) | data[13], 0x0800);                    // IPv4
        EXPECT_EQ((data[16] << 8) | data[17], static_cast<int>(n + 28));  // IP length
        EXPECT_EQ(data[23], 17);                                          // UDP
        EXPECT_EQ((data[38] << 8) | data[39], static_cast<int>(n + 8));   // UDP length
        Bytes &direction = read ? reads : writes;
        direction.insert(direction.end(), data + 42, data + 42 + n);
    }
    // The loop must stop at the clean end of the file, not on a read error.
    EXPECT_EQ(result, PCAP_ERROR_BREAK);
    pcap_close(pcap);
    // Each direction's joined payloads must equal what the peer saw, so any missing, repeated or
    // reordered chunk shows up here.
    EXPECT_EQ(reads, server.sent_bytes());
    EXPECT_EQ(writes, server.received_bytes());
}

}  // namespace
}  // namespace morvane::standalone::testing
