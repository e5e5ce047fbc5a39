// The packet trace: file header, record layout, the wrappers' rules, and a
// trace written by several threads read back by libpcap.
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "debug/debug_test_support.h"
#include "debug/debug_trace.h"
#include "debug/shown_text.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-serial.h"
#include "morvane/morvane-trace.h"
#include "support/hex_text.h"
#include "support/output_capture.h"

namespace morvane::debug::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// 12:00:00.250000 on some day, as the trace's clock.
void fixed_clock(timespec *now) {
    // The seconds and the 250000123 nanoseconds are fixed so each record's timestamp is known in
    // advance. The record keeps microseconds, so 250000123 ns is written as 250000 µs and the
    // trailing 123 ns are dropped.
    now->tv_sec = 1700049600;
    now->tv_nsec = 250000123;
}

// Renders up to `count` bytes from offset `from` as uppercase hex, limited to what the string
// holds. A 24-byte file asked for 100 bytes gives its 24, so matching kGlobalHeader proves nothing
// follows the header.
std::string hex(const std::string &bytes, size_t from, size_t count) {
    // A start at or past the end gives an empty text instead of reading out of range.
    if (from >= bytes.size())
        return "";
    return test_support::hex_text(reinterpret_cast<const uint8_t *>(bytes.data()) + from,
                                  std::min(count, bytes.size() - from),
                                  test_support::HexCase::Upper);
}

// Each test gets its own temporary folder as MORVANE_DEBUG_LOCATION and a fixed trace clock, so
// the trace and log files land where the test can list and read them.
class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The trace accepts only one wrapped dispatch, as WrappersRecordWithoutChangingResults
        // checks. So whatever an earlier test wrapped is forgotten before this test wraps its own.
        forget_wrapped_dispatch_for_testing();
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
        // Set before any start, so every record the test writes carries fixed_clock's time.
        set_trace_clock_for_testing(fixed_clock);
    }
    void TearDown() override {
        // Tests that already called morvane_debug_destroy get a second call here, and the suite
        // relies on that second call being harmless.
        morvane_debug_destroy();
        set_trace_clock_for_testing(nullptr);
    }

    // MORVANE_TRACE is set before the init in every traced start. "ordavis" is the name that
    // appears in the default trace and log file names.
    void start_tracing() {
        ::setenv("MORVANE_TRACE", "1", 1);
        morvane_debug_init("ordavis");
    }

    // One start with tracing on: the header asked for twice and a chunk
    // traced between two log records. Answers what the standard error said.
    std::string said_by_one_traced_start() {
        // Standard error is captured from before the start until after the destroy, so every
        // message from opening the trace is in the answer. Asking for the header twice and tracing
        // a chunk shows that a refusal is said only once.
        morvane::testing::OutputCapture captured(STDERR_FILENO);
        start_tracing();
        morvane_debug_report_message("TestBody", "trace_test.cpp", 1, MORVANE_DEBUG_LEVEL_SEVERE,
                                     "%s", "before the trace's start");
        morvane_debug_write_trace_header();
        morvane_debug_write_trace_header();
        const uint8_t chunk[2] = {1, 2};
        morvane_debug_write_trace(chunk, sizeof chunk, MORVANE_TRACE_DIRECTION_WRITE);
        morvane_debug_report_message("TestBody", "trace_test.cpp", 1, MORVANE_DEBUG_LEVEL_SEVERE,
                                     "%s", "the log goes on");
        // Destroying before finish() ends the library's output while the capture still holds
        // standard error.
        morvane_debug_destroy();
        return captured.finish();
    }

    // The default trace file name: the program name given to morvane_debug_init and the process
    // id, inside the folder.
    std::string trace_path() const {
        return folder_.file("morvane-trace-ordavis-" + pid_text() + ".pcap");
    }

    TempFolder folder_;
};

// The 24 bytes every trace file here starts with, written as hex() renders them.
constexpr const char *kGlobalHeader =
    "D4 C3 B2 A1 02 00 04 00 00 00 00 00 00 00 00 00 "
    "FF FF 00 00 01 00 00 00";

TEST_F(TraceTest, TenByteChunkInBothDirections) {
    start_tracing();
    morvane_debug_write_trace_header();
    const uint8_t chunk[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    morvane_debug_write_trace(chunk, sizeof chunk, MORVANE_TRACE_DIRECTION_READ);
    morvane_debug_write_trace(chunk, sizeof chunk, MORVANE_TRACE_DIRECTION_WRITE);
    morvane_debug_destroy();

    const std::string file = read_file(trace_path());
    // The file is 24 header bytes plus two records of 68 bytes each. A record is a 16-byte record
    // header and 52 captured bytes: 14 Ethernet, 20 IPv4 and 8 UDP header bytes (42 in all), then
    // the 10 payload bytes.
    ASSERT_EQ(file.size(), 24u + 68u + 68u);
    EXPECT_EQ(hex(file, 0, 24), kGlobalHeader);
    // ts_sec, ts_usec 250000, incl_len and orig_len 52; Ethernet 01 <- 02;
    // IPv4 length 38, 1.0.0.0 -> 2.0.0.0; UDP 1000 -> 1000, length 18.
    EXPECT_EQ(hex(file, 24, 68),
              "C0 B2 54 65 90 D0 03 00 34 00 00 00 34 00 00 00 "
              "01 00 00 00 00 00 02 00 00 00 00 00 08 00 "
              "45 00 00 26 00 00 40 00 80 11 00 00 01 00 00 00 02 00 00 00 "
              "03 E8 03 E8 00 12 00 00 "
              "00 01 02 03 04 05 06 07 08 09");
    // The write record differs from the read record only by direction: 01 and 02 swap in both the
    // Ethernet addresses and the IPv4 addresses.
    EXPECT_EQ(hex(file, 24 + 68, 68),
              "C0 B2 54 65 90 D0 03 00 34 00 00 00 34 00 00 00 "
              "02 00 00 00 00 00 01 00 00 00 00 00 08 00 "
              "45 00 00 26 00 00 40 00 80 11 00 00 02 00 00 00 01 00 00 00 "
              "03 E8 03 E8 00 12 00 00 "
              "00 01 02 03 04 05 06 07 08 09");
}

TEST_F(TraceTest, FileIsPrivateAndHasOneHeader) {
    start_tracing();
    morvane_debug_write_trace_header();
    morvane_debug_write_trace_header();
    morvane_debug_destroy();
    struct stat info {};
    ASSERT_EQ(::stat(trace_path().c_str(), &info), 0);
    // Only owner read and write remain after masking to the permission bits. The second header
    // request added nothing, so the file holds exactly the 24 header bytes.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(hex(read_file(trace_path()), 0, 100), kGlobalHeader);
}

TEST_F(TraceTest, SymbolicLinkIsNotFollowed) {
    const std::string target = folder_.file("elsewhere");
    // trace_path is made a dangling symbolic link to "elsewhere". Opening the trace through it
    // would create that target, so the target's absence shows the link was not followed.
    ASSERT_EQ(::symlink(target.c_str(), trace_path().c_str()), 0);
    start_tracing();
    morvane_debug_write_trace_header();
    morvane_debug_destroy();
    EXPECT_FALSE(std::filesystem::exists(target));
}

// MORVANE_TRACE_FILE names a file inside MORVANE_DEBUG_LOCATION. A whole
// path writes no trace, and the standard error says why, once.
TEST_F(TraceTest, WholePathAsFileNameWritesNoTraceAndSaysWhy) {
    // A full path is refused even though it points inside the debug folder. Both paths in the
    // message go through shown().
    const std::string whole = folder_.file("whole.pcap");
    ::setenv("MORVANE_TRACE_FILE", whole.c_str(), 1);
    EXPECT_EQ(said_by_one_traced_start(),
              "morvane: no packet trace is written: MORVANE_TRACE_FILE (" + shown(whole) +
                  ") must be a file name inside the folder MORVANE_DEBUG_LOCATION (" +
                  shown(folder_.path()) + "), not a path\n");
    // Nothing at all is created in the folder, neither at the whole path nor under any other name.
    EXPECT_TRUE(folder_.entries().empty());
}

// A trace name that cannot be created in a good folder: no trace, and the
// standard error says once which whole path could not be opened and why.
TEST_F(TraceTest, NameThatCannotBeCreatedWritesNoTraceAndSaysWhy) {
    // A directory already named "taken" makes opening that name fail with EISDIR. The
    // 300-character name is longer than one name may be, so it fails with ENAMETOOLONG.
    ASSERT_TRUE(std::filesystem::create_directory(folder_.file("taken")));
    const struct {
        std::string name;
        int error;
    } cases[] = {{std::string(300, 'x'), ENAMETOOLONG}, {"taken", EISDIR}};
    for (const auto &name : cases) {
        SCOPED_TRACE(name.name);
        ::setenv("MORVANE_TRACE_FILE", name.name.c_str(), 1);
        EXPECT_EQ(said_by_one_traced_start(), "morvane: no packet trace is written: cannot open " +
                                                  shown(folder_.file(name.name)) + ": " +
                                                  std::strerror(name.error) + "\n");
        // After each case the folder holds only the directory made above, so a failed open leaves
        // no file behind.
        EXPECT_EQ(folder_.entries(), std::vector<std::string>{"taken"});
    }
}

// Both names, after their tokens, naming one file would mix trace records
// into the log: the trace's is refused, once, and the log goes on.
TEST_F(TraceTest, NameOfTheLogFileIsRefused) {
    // The ${pid} token in MORVANE_DEBUG_FILE makes log_name the name the log really gets. The
    // trace is refused when its name is that text, and again when "alias" reaches the same file
    // only through a symbolic link.
    const std::string log_name = "both-" + pid_text() + ".out";
    ::setenv("MORVANE_DEBUG", "1", 1);
    ::setenv("MORVANE_DEBUG_LEVEL", "SEVERE", 1);
    ::setenv("MORVANE_DEBUG_FILE", "both-${pid}.out", 1);
    // Another name for the same file, which only the file itself tells.
    ASSERT_EQ(::symlink(log_name.c_str(), folder_.file("alias").c_str()), 0);
    for (const std::string &trace_name : {log_name, std::string("alias")}) {
        SCOPED_TRACE(trace_name);
        ::setenv("MORVANE_TRACE_FILE", trace_name.c_str(), 1);
        EXPECT_EQ(said_by_one_traced_start(),
                  "morvane: no packet trace is written: MORVANE_TRACE_FILE (" + trace_name +
                      ") names the debug log's file " + shown(folder_.file(trace_name)) + "\n");
        // The listing holds the alias and the log, and no trace file under any name.
        EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"alias", log_name}));
        const std::string log = read_file(folder_.file(log_name));
        // The trace's file header never entered the log. The log still begins with the first
        // SEVERE record and holds the messages from before and after the refusal.
        EXPECT_EQ(log.find("\xD4\xC3\xB2\xA1"), std::string::npos);
        EXPECT_EQ(log.rfind("TestBody() [level: SEVERE", 0), 0u) << log;
        EXPECT_NE(log.find("before the trace's start"), std::string::npos);
        EXPECT_NE(log.find("the log goes on"), std::string::npos);
    }
}

// A refusal holds for the start that made it: the next start, in the same
// process, with a good name writes its trace.
TEST_F(TraceTest, RefusalEndsWithItsStart) {
    // Each of the three refusals comes by a different route. Each is followed, in the same
    // process, by a start under the default trace name, which must write its header.
    const std::string good = "morvane-trace-ordavis-" + pid_text() + ".pcap";
    const std::string whole = folder_.file("whole.pcap");
    const std::string too_long(300, 'x');
    const struct {
        const char *kind;
        const char *debug;
        const char *trace_file;
    } refusals[] = {{"whole path", "0", whole.c_str()},
                    {"the log's file", "1", "morvane-debug-ordavis-${pid}.log"},
                    {"cannot be created", "0", too_long.c_str()}};
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.kind);
        ::setenv("MORVANE_DEBUG", refusal.debug, 1);
        ::setenv("MORVANE_TRACE_FILE", refusal.trace_file, 1);
        // Here the test checks only that the refused start said something; the exact texts are
        // checked in the tests above.
        EXPECT_NE(said_by_one_traced_start(), "");

        ::setenv("MORVANE_DEBUG", "0", 1);
        ::setenv("MORVANE_TRACE_FILE", good.c_str(), 1);
        start_tracing();
        morvane_debug_write_trace_header();
        morvane_debug_destroy();
        EXPECT_EQ(hex(read_file(folder_.file(good)), 0, 100), kGlobalHeader);
        // The file is removed so the next round's check reads only what that round wrote.
        std::filesystem::remove(folder_.file(good));
    }
}

// This test never sets MORVANE_TRACE to 1. The wrap must leave write_func as it was and read_func
// null, and the header call must create no file.
TEST_F(TraceTest, TracingOffLeavesTheDispatchAndCreatesNoFile) {
    morvane_debug_init("ordavis");
    morvane_serial_dispatch dispatch{};
    dispatch.write_func = [](const uint8_t *, uint32_t) { return MORVANE_CODE_SUCCESS; };
    const auto write = dispatch.write_func;
    morvane_debug_trace_wrap_dispatch(&dispatch);
    morvane_debug_write_trace_header();
    EXPECT_EQ(dispatch.write_func, write);
    EXPECT_EQ(dispatch.read_func, nullptr);
    EXPECT_TRUE(folder_.entries().empty());
}

// What the wrapped functions saw and what they answer.
Bytes wire_written;
// fake_read copies wire_read_source into the caller's buffer but answers read_count_reported, so
// the two can differ.
Bytes wire_read_source;
uint32_t read_count_reported = 0;
morvane_error_code read_result = MORVANE_CODE_SUCCESS;
morvane_error_code write_result = MORVANE_CODE_SUCCESS;

morvane_error_code fake_write(const uint8_t *bytes, uint32_t length) {
    wire_written.insert(wire_written.end(), bytes, bytes + length);
    return write_result;
}

morvane_error_code fake_read(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    // At most `capacity` bytes are copied, whatever count is later reported.
    std::memcpy(buffer, wire_read_source.data(),
                std::min<size_t>(capacity, wire_read_source.size()));
    *count = read_count_reported;
    return read_result;
}

// Payload bytes of every record after the global header.
std::vector<std::pair<uint8_t, Bytes>> records_of(const std::string &file) {
    std::vector<std::pair<uint8_t, Bytes>> records;
    // Skip the 24-byte file header. Each record is a 16-byte record header, 42 bytes of Ethernet,
    // IPv4 and UDP headers, then the payload, so at least 58 bytes must remain for a record.
    size_t at = 24;
    while (at + 58 <= file.size()) {
        const uint32_t length =
            static_cast<uint8_t>(file[at + 8]) | static_cast<uint8_t>(file[at + 9]) << 8;
        const uint8_t direction = static_cast<uint8_t>(file[at + 16]);
        // The direction is the first byte of the Ethernet destination: 1 for a read record and 2
        // for a write record, as the first test's bytes show.
        records.push_back(
            {direction, Bytes(file.begin() + at + 58, file.begin() + at + 16 + length)});
        at += 16 + length;
    }
    return records;
}

TEST_F(TraceTest, WrappersRecordWithoutChangingResults) {
    wire_written.clear();
    read_result = write_result = MORVANE_CODE_SUCCESS;
    ::setenv("MORVANE_DEBUG", "1", 1);
    ::setenv("MORVANE_DEBUG_LEVEL", "INFO", 1);
    start_tracing();
    morvane_debug_write_trace_header();
    morvane_serial_dispatch dispatch{};
    dispatch.write_func = fake_write;
    dispatch.read_func = fake_read;
    morvane_debug_trace_wrap_dispatch(&dispatch);
    ASSERT_EQ(dispatch.write_func, morvane_debug_trace_write_wrapper);
    ASSERT_EQ(dispatch.read_func, morvane_debug_trace_reader_wrapper);

    // A second wrap is refused, also of the same dispatch.
    morvane_serial_dispatch other{};
    other.write_func = fake_write;
    morvane_debug_trace_wrap_dispatch(&other);
    morvane_debug_trace_wrap_dispatch(&dispatch);
    EXPECT_EQ(other.write_func, fake_write);

    const Bytes message = {0x11, 0x01, 0x00, 0x00, 0x00};
    // A failing write still reaches the saved function and is still recorded. Both calls add a
    // record, and wire_written holds 2 × 5 = 10 bytes.
    write_result = MORVANE_CODE_ERROR;
    EXPECT_EQ(dispatch.write_func(message.data(), 5), MORVANE_CODE_ERROR);
    write_result = MORVANE_CODE_SUCCESS;
    EXPECT_EQ(dispatch.write_func(message.data(), 5), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(wire_written.size(), 10u);

    uint8_t buffer[4];
    uint32_t count = 0;
    wire_read_source = {9, 8, 7, 6};
    // The wrapper passes the count 99 back unchanged, but the record holds only the 4 bytes the
    // buffer took.
    read_count_reported = 99;  // more than the buffer holds
    EXPECT_EQ(dispatch.read_func(buffer, 4, &count), MORVANE_CODE_SUCCESS);
    EXPECT_EQ(count, 99u);
    read_result = MORVANE_CODE_ERROR;
    read_count_reported = 2;
    // A failed read adds no record, which is why the file holds three records, not four.
    EXPECT_EQ(dispatch.read_func(buffer, 4, &count), MORVANE_CODE_ERROR);
    morvane_debug_destroy();

    const std::string log = read_file(folder_.file("morvane-debug-ordavis-" + pid_text() + ".log"));
    size_t refusals = 0;
    // For each INFO record, the message is taken to start four characters into the following line,
    // and the first 39 characters of the refusal are compared there. This counts one refusal for
    // `other` and one for the second wrap of `dispatch`.
    for (size_t at = log.find("level: INFO"); at != std::string::npos;
         at = log.find("level: INFO", at + 1))
        refusals +=
            log.compare(log.find("\n", at) + 4, 39, "The trace already wraps a dispatch; thi") == 0;
    EXPECT_EQ(refusals, 2u);

    const auto records = records_of(read_file(trace_path()));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::pair<uint8_t, Bytes>{2, message}));
    EXPECT_EQ(records[1], (std::pair<uint8_t, Bytes>{2, message}));
    EXPECT_EQ(records[2], (std::pair<uint8_t, Bytes>{1, Bytes{9, 8, 7, 6}}));
}

TEST_F(TraceTest, OnlyWritesAreWrappedWithoutARead) {
    start_tracing();
    morvane_serial_dispatch dispatch{};
    dispatch.write_func = fake_write;
    morvane_debug_trace_wrap_dispatch(&dispatch);
    EXPECT_EQ(dispatch.write_func, morvane_debug_trace_write_wrapper);
    EXPECT_EQ(dispatch.read_func, nullptr);
    uint32_t count = 0;
    uint8_t buffer[1];
    // With no read function saved, the read wrapper answers with an error.
    EXPECT_EQ(morvane_debug_trace_reader_wrapper(buffer, 1, &count), MORVANE_CODE_ERROR);
}

TEST_F(TraceTest, WrappersWithNothingSavedFail) {
    start_tracing();
    const uint8_t byte = 0;
    uint32_t count = 0;
    uint8_t buffer[1];
    // No wrap has happened, so neither wrapper has a function to pass the call to, and both answer
    // MORVANE_CODE_ERROR.
    EXPECT_EQ(morvane_debug_trace_write_wrapper(&byte, 1), MORVANE_CODE_ERROR);
    EXPECT_EQ(morvane_debug_trace_reader_wrapper(buffer, 1, &count), MORVANE_CODE_ERROR);
}

// Four threads trace at once: one reads the channel in chunks, three write
// messages. libpcap reads every record back intact.
std::mutex chunks_mutex;
size_t read_offset = 0;
Bytes read_stream;

bool more_to_read() {
    std::lock_guard lock(chunks_mutex);
    return read_offset < read_stream.size();
}

morvane_error_code stream_read(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    std::lock_guard lock(chunks_mutex);
    // Chunk sizes vary with the offset: one byte at offset 0, two at offset 1, four at offset 3,
    // eight at offset 7. A chunk never exceeds 97 bytes, well under the 512-byte buffer, and the
    // last chunk stops at the stream's end.
    const size_t part =
        std::min<size_t>({capacity, read_stream.size() - read_offset, 1 + read_offset % 97});
    std::memcpy(buffer, read_stream.data() + read_offset, part);
    read_offset += part;
    *count = static_cast<uint32_t>(part);
    return MORVANE_CODE_SUCCESS;
}

std::mutex written_mutex;
std::vector<Bytes> written_messages;

morvane_error_code collect_write(const uint8_t *bytes, uint32_t length) {
    std::lock_guard lock(written_mutex);
    written_messages.emplace_back(bytes, bytes + length);
    return MORVANE_CODE_SUCCESS;
}

TEST_F(TraceTest, FourThreadsReadBackByLibpcap) {
    read_offset = 0;
    written_messages.clear();
    start_tracing();
    morvane_debug_write_trace_header();
    morvane_serial_dispatch dispatch{};
    dispatch.write_func = collect_write;
    dispatch.read_func = stream_read;
    morvane_debug_trace_wrap_dispatch(&dispatch);

    read_stream.resize(20000);
    // Byte i holds i × 7 modulo 256, so a lost or reordered chunk breaks the comparison at the
    // end.
    for (size_t i = 0; i < read_stream.size(); ++i) read_stream[i] = static_cast<uint8_t>(i * 7);
    constexpr int kWriters = 3;
    constexpr int kMessagesEach = 200;
    std::vector<std::thread> threads;
    // There is a single reader thread, so the read records follow the stream's order and their
    // joined payloads must give the stream back.
    threads.emplace_back([&] {
        uint8_t buffer[512];
        uint32_t count = 0;
        while (more_to_read())
            ASSERT_EQ(dispatch.read_func(buffer, sizeof buffer, &count), MORVANE_CODE_SUCCESS);
    });
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&, writer] {
            for (int i = 0; i < kMessagesEach; ++i) {
                // Each message is filled with its writer's index, and byte 1 is then overwritten
                // with the message's number. At 5 to 54 bytes, byte 0 always names the writer,
                // which is how the records are grouped later.
                Bytes message(5 + (i % 50), static_cast<uint8_t>(writer));
                message[1] = static_cast<uint8_t>(i);
                ASSERT_EQ(
                    dispatch.write_func(message.data(), static_cast<uint32_t>(message.size())),
                    MORVANE_CODE_SUCCESS);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    morvane_debug_destroy();

    char error[PCAP_ERRBUF_SIZE];
    pcap_t *pcap = pcap_open_offline(trace_path().c_str(), error);
    ASSERT_NE(pcap, nullptr) << error;
    EXPECT_EQ(pcap_datalink(pcap), DLT_EN10MB);
    Bytes joined_reads;
    std::map<uint8_t, std::vector<Bytes>> writes_by_thread;
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    int result;
    while ((result = pcap_next_ex(pcap, &header, &data)) == 1) {
        // Records are never cut: captured and original lengths agree, and each record holds at
        // least the 42 header bytes.
        ASSERT_EQ(header->caplen, header->len);
        ASSERT_GE(header->caplen, 42u);
        const uint32_t n = header->caplen - 42;
        const bool read = data[0] == 1;
        // Each layer agrees with the record's length and direction.
        EXPECT_EQ(data[6], read ? 2 : 1);
        EXPECT_EQ((data[12] << 8) | data[13], 0x0800);
        // The IPv4 total length counts 20 IPv4 and 8 UDP header bytes before the payload, and the
        // UDP length counts 8. A 10-byte payload gives 38 and 18.
        EXPECT_EQ((data[16] << 8) | data[17], static_cast<int>(n + 28));
        EXPECT_EQ(data[23], 17);
        EXPECT_EQ(data[26], read ? 1 : 2);
        EXPECT_EQ(data[30], read ? 2 : 1);
        EXPECT_EQ((data[34] << 8) | data[35], 1000);
        EXPECT_EQ((data[36] << 8) | data[37], 1000);
        EXPECT_EQ((data[38] << 8) | data[39], static_cast<int>(n + 8));
        EXPECT_EQ(header->ts.tv_usec, 250000);
        const Bytes payload(data + 42, data + 42 + n);
        if (read)
            joined_reads.insert(joined_reads.end(), payload.begin(), payload.end());
        else
            writes_by_thread[payload.at(0)].push_back(payload);
    }
    // pcap_next_ex answers PCAP_ERROR_BREAK at the end of the file, so every record was read
    // without a format error.
    EXPECT_EQ(result, PCAP_ERROR_BREAK);
    pcap_close(pcap);

    EXPECT_EQ(joined_reads, read_stream);
    // Each writer's messages appear whole and in its own order, and the
    // writes together are exactly what went onto the channel.
    std::vector<Bytes> all_traced;
    for (auto &[writer, messages] : writes_by_thread) {
        ASSERT_EQ(messages.size(), static_cast<size_t>(kMessagesEach));
        for (int i = 0; i < kMessagesEach; ++i) {
            EXPECT_EQ(messages[i].size(), 5u + (i % 50));
            EXPECT_EQ(messages[i][1], static_cast<uint8_t>(i));
        }
        all_traced.insert(all_traced.end(), messages.begin(), messages.end());
    }
    // Writers interleave differently in the trace and on the channel, so both lists are sorted and
    // then compared as collections.
    std::sort(all_traced.begin(), all_traced.end());
    std::sort(written_messages.begin(), written_messages.end());
    EXPECT_EQ(all_traced, written_messages);
}

}  // namespace
}  // namespace morvane::debug::testing
