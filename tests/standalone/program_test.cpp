// The program tandrel-remote-standalone itself, driven through its standard
// input and output with raw protocol bytes, against simulated pads under
// simpad-run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <set>

#include "standalone/server.h"
#include "standalone/server_process.h"

namespace morvane::standalone::testing {
namespace {

// This is the node path of the first simulated pad. Open replies return an alias for it, while
// attach and detach messages carry the node path itself.
constexpr const char *kNode0 = "/dev/hidraw0";

// This is the hex text of coordinate(tag) for the "input" control command. It is "01", then the
// tag as two hex digits, then "01020304": twelve characters plus the terminating NUL fit in the
// 16-byte buffer.
std::string coordinate_hex(uint8_t tag) {
    char text[16];
    std::snprintf(text, sizeof text, "01%02X01020304", tag);
    return text;
}
Bytes coordinate(uint8_t tag) {
    return {1, tag, 1, 2, 3, 4};
}

// The paths in an enumeration reply are the aliases the server hands out, not the node paths.
std::vector<std::string> aliases(const morvane_messages &reply) {
    std::vector<std::string> paths;
    for (int i = 0; i < reply.enum_response.device_count; ++i)
        paths.emplace_back(reply.enum_response.device_list[i].path);
    return paths;
}

// EXPECT is used here rather than ASSERT because gtest allows ASSERT only in functions returning
// void. On a missing reply or a null path the function returns "", which makes later comparisons
// fail.
std::string open_by_path(ServerProcess &server, uint32_t seq, const std::string &path) {
    MessagePtr reply = server.ask(path_message(MORVANE_MESSAGE_OPEN_REQUEST, seq, path));
    EXPECT_NE(reply, nullptr) << server.why_no_message();
    if (reply == nullptr)
        return "";
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_OPEN_RESPONSE);
    EXPECT_EQ(reply->open_response.success, 1) << reply->open_response.error;
    return reply->open_response.path != nullptr ? reply->open_response.path : "";
}

TEST(ServerProgram, AliasesFollowListOrderAndSurviveARePlug) {
    ServerProcess server(2);
    MessagePtr reply = server.ask(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 10).bytes());
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICEENUM_RESPONSE);
    // The aliases are numbered from "1" in the order the pads are listed.
    EXPECT_EQ(aliases(*reply), (std::vector<std::string>{"1", "2"}));

    const std::string alias = open_by_path(server, 11, kNode0);
    // The pad is closed before the unplug, so the replug below happens with no pad open.
    reply = server.ask(path_message(MORVANE_MESSAGE_CLOSE_REQUEST, 12, alias));
    EXPECT_EQ(reply->close_response.success, 1);

    server.control("unplug 0");
    // A DEVICE_DETACH or DEVICE_ATTACH message is sent unasked, so it is read with next() rather
    // than ask().
    reply = server.next();
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICE_DETACH);
    EXPECT_STREQ(reply->device_detach.path, kNode0);
    server.control("replug 0");
    reply = server.next();
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICE_ATTACH);
    EXPECT_STREQ(reply->device_attach.path, kNode0);

    reply = server.ask(Wire(MORVANE_MESSAGE_DEVICEENUM_REQUEST, 13).bytes());
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    std::vector<std::string> again = aliases(*reply);
    // After a replug the listing order may change, so only the set of aliases is compared.
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<std::string>{"1", "2"}));
    // Opening the replugged node again must give back the alias it had before the unplug.
    EXPECT_EQ(open_by_path(server, 14, kNode0), alias);
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);
}

TEST(ServerProgram, UnplugOfAnOpenPadAnswersTheReadThenSendsTheLocalPath) {
    ServerProcess server(1);
    const std::string alias = open_by_path(server, 10, kNode0);
    // The input is sent after the request. The read waits for it and comes back as one bulk reply
    // carrying that single report.
    server.send(bulk_read_message(11, alias, 20));
    server.control("input 0 " + coordinate_hex(7));
    MessagePtr reply = server.next();
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 11u);
    ASSERT_EQ(reply->read_bulk_resp.success, 1);
    ASSERT_EQ(reply->read_bulk_resp.report_count, 1u);
    EXPECT_EQ(
        Bytes(reply->read_bulk_resp.reports[0].report, reply->read_bulk_resp.reports[0].report + 6),
        coordinate(7));

    // No input follows this read, so it is still pending when the pad is unplugged.
    server.send(bulk_read_message(12, alias, 20));
    // Handled in order: once the PONG is back, the read is pending.
    MessagePtr pong = server.ask(Wire(MORVANE_MESSAGE_PING, 1).bytes());
    ASSERT_NE(pong, nullptr) << server.why_no_message();
    ASSERT_EQ(pong->common.message_id, MORVANE_MESSAGE_PONG);
    // The unplug first answers the pending read with a failure that carries a non-empty error.
    // Only after that does it send DEVICE_DETACH with the node path.
    server.control("unplug 0");
    reply = server.next();
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
    EXPECT_EQ(reply->common.seq_num, 12u);
    EXPECT_EQ(reply->read_bulk_resp.success, 0);
    EXPECT_GT(reply->read_bulk_resp.error_len, 0u);
    reply = server.next();
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    EXPECT_EQ(reply->common.message_id, MORVANE_MESSAGE_DEVICE_DETACH);
    EXPECT_STREQ(reply->device_detach.path, kNode0);

    // A single read on a pad that is gone fails. Its error text, which names the alias, arrives in
    // the report field.
    reply = server.ask(path_message(MORVANE_MESSAGE_READ_REQUEST, 13, alias));
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    EXPECT_EQ(reply->read_response.success, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(reply->read_response.report),
                          reply->read_response.report_len),
              "Device does not appear to be open: " + alias);
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);
}

TEST(ServerProgram, CloseAndReopenWithInputInFlight) {
    ServerProcess server(1);
    const std::string alias = open_by_path(server, 10, kNode0);
    // Five reports are sent without waiting. Some of them may still be in flight when the close
    // below arrives.
    for (uint8_t tag = 1; tag <= 5; ++tag) server.control("input 0 " + coordinate_hex(tag));
    MessagePtr reply = server.ask(path_message(MORVANE_MESSAGE_CLOSE_REQUEST, 11, alias));
    ASSERT_NE(reply, nullptr) << server.why_no_message();
    ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_CLOSE_RESPONSE);
    EXPECT_EQ(reply->close_response.success, 1);

    // Reopening by the alias gives back the same alias.
    EXPECT_EQ(open_by_path(server, 12, alias), alias);
    server.control("input 0 " + coordinate_hex(9));
    // Whatever of the first reports the pad still held comes first, in
    // order; the new report arrives; no read fails.
    std::vector<uint8_t> tags;
    // The loop makes at most ten bulk reads, seq 13 to 22. It stops as soon as the last tag
    // collected is 9.
    for (uint32_t seq = 13; seq < 23 && (tags.empty() || tags.back() != 9); ++seq) {
        reply = server.ask(bulk_read_message(seq, alias, 20));
        ASSERT_NE(reply, nullptr) << server.why_no_message();
        ASSERT_EQ(reply->common.message_id, MORVANE_MESSAGE_READ_BULK_RESPONSE);
        ASSERT_EQ(reply->read_bulk_resp.success, 1) << reply->read_bulk_resp.error_msg;
        for (uint32_t i = 0; i < reply->read_bulk_resp.report_count; ++i)
            tags.push_back(reply->read_bulk_resp.reports[i].report[1]);
    }
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.back(), 9);
    // Sorted and without repeats means any old reports came in the order they were sent and none
    // was delivered twice.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_EQ(std::set<uint8_t>(tags.begin(), tags.end()).size(), tags.size());
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);
}

// Closing the program's input while a pad's read thread runs must end it with status 0 and the
// logged abort line.
TEST(ServerProgram, EndOfStandardInputEndsTheProgramWithZero) {
    ServerProcess server(1);
    open_by_path(server, 10, kNode0);  // a pad open and its read thread running
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(5)), 0);
    EXPECT_NE(server.log_text().find("Reading from parent process failed, aborting execution."),
              std::string::npos);
}

// A stream the dispatch cannot follow ends the program at once, as the end of
// its input does, though the peer keeps the channel open and says nothing
// more.
struct FatalStream {
    // This is the case name used by PrintTo and by the test name generator.
    const char *name;
    // These raw bytes are written to the program's input after it has answered a PING.
    Bytes bytes;
};

void PrintTo(const FatalStream &value, std::ostream *out) {
    *out << value.name;
}

class ServerProgramFatalStream : public ::testing::TestWithParam<FatalStream> {};

// The program is up and has answered before the stream fails; its end then
// takes a decode and an exit (the wait stretches by the runner's factor).
constexpr std::chrono::seconds kEndsPromptly{2};

// The PONG shows the program is up and reading before the bad bytes arrive.
TEST_P(ServerProgramFatalStream, EndsAtOnceWithZero) {
    ServerProcess server(1);
    open_by_path(server, 10, kNode0);  // a pad open and its read thread running
    MessagePtr pong = server.ask(Wire(MORVANE_MESSAGE_PING, 1).bytes());
    ASSERT_NE(pong, nullptr) << server.why_no_message();
    ASSERT_EQ(pong->common.message_id, MORVANE_MESSAGE_PONG);
    server.send(GetParam().bytes);
    // wait_for_end gives the exit status, which is 0 here, just as at the end of input.
    EXPECT_EQ(server.wait_for_end(kEndsPromptly), 0);
    EXPECT_NE(server.log_text().find("Writing to dispatch failed, aborting execution."),
              std::string::npos);
}

// The cases are two headers whose message types are 0 and 22, and a read request whose path length
// field is 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerProgramFatalStream,
    ::testing::Values(FatalStream{"TypeZeroHeader",
                                  Wire(static_cast<morvane_serial_message_types>(0), 11).bytes()},
                      FatalStream{"TypeTwentyTwoHeader",
                                  Wire(static_cast<morvane_serial_message_types>(22), 11).bytes()},
                      FatalStream{"PathLengthAllOnes",
                                  Wire(MORVANE_MESSAGE_READ_REQUEST, 11).u32(0xFFFFFFFF).bytes()}),
    [](const ::testing::TestParamInfo<FatalStream> &info) { return std::string(info.param.name); });

// When the server ends, next() says so at once rather than waiting out its
// window: the window here is far longer than the test's own time limit, so
// only the end of the output can return the call. The reason names how the
// server ended.
struct ServerEnd {
    const char *name;
    // This ends the server while the test waits on next().
    void (*end)(ServerProcess &server);
    // This text must appear in why_no_message() after next() has returned null.
    const char *how;
};

void PrintTo(const ServerEnd &value, std::ostream *out) {
    *out << value.name;
}

class ServerProgramEnd : public ::testing::TestWithParam<ServerEnd> {};

TEST_P(ServerProgramEnd, NextReturnsNullAtOnceAndSaysTheOutputEnded) {
    ServerProcess server(1);
    MessagePtr pong = server.ask(Wire(MORVANE_MESSAGE_PING, 1).bytes());
    ASSERT_NE(pong, nullptr) << server.why_no_message();
    GetParam().end(server);
    // The window is one hour, so a prompt null can come only from the end of the output.
    EXPECT_EQ(server.next(std::chrono::hours(1)), nullptr);
    const std::string why = server.why_no_message();
    EXPECT_NE(why.find("the server's output ended"), std::string::npos) << why;
    EXPECT_NE(why.find(GetParam().how), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerProgramEnd,
    ::testing::Values(
        ServerEnd{"StreamItCannotFollow",
                  [](ServerProcess &server) {
                      // A type 0 header makes the program exit on its own with status 0, as the
                      // fatal-stream cases show.
                      server.send(Wire(static_cast<morvane_serial_message_types>(0), 2).bytes());
                  },
                  "exited with status 0"},
        ServerEnd{"Killed",
                  [](ServerProcess &server) {
                      const pid_t pid = server.server_pid();
                      ASSERT_GT(pid, 0);
                      // SIGKILL is signal 9, which matches the text the case expects.
                      ASSERT_EQ(kill(pid, SIGKILL), 0);
                  },
                  "ended by signal 9"}),
    [](const ::testing::TestParamInfo<ServerEnd> &info) { return std::string(info.param.name); });

// The program's own pause between pings: the second PING cannot leave
// before two whole pauses have passed since the program was started, however
// slow the machine.
TEST(ServerProgram, PingsLeaveTwoAndAHalfSecondsApart) {
    // The time is taken before the process starts, so the measured span includes the program's
    // whole start-up.
    const auto started = std::chrono::steady_clock::now();
    ServerProcess server(1, false, ServerProcess::Log::None);
    int pings = 0;
    while (pings < 2) {
        // next_sent gives the messages the server sends unasked. Anything that is not a PING is
        // skipped until two PINGs have arrived.
        MessagePtr sent = server.next_sent(std::chrono::seconds(60));
        ASSERT_NE(sent, nullptr) << "after " << pings << " pings: " << server.why_no_message();
        pings += sent->common.message_id == MORVANE_MESSAGE_PING;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              2 * std::chrono::milliseconds(MORVANE_REMOTE_PING_INTERVAL_MS));
    EXPECT_EQ(server.close_and_wait(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace morvane::standalone::testing
