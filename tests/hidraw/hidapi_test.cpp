// A program built on hidapi (hidraw backend), run under simpad-run against
// two simulated pads, lists them with their ids, strings and serial
// numbers, opens them, reads their feature reports (also into buffers
// longer than the report) and receives the input played into the first
// one, as it would from real pads.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "sim/sim_identity.h"
#include "sim/sim_pad.h"
#include "support/hex_text.h"
#include "support/temp_folder.h"

extern char **environ;

namespace morvane::hidraw {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct ProbeOutput {
    int status = -1;
    std::vector<std::string> lines;

    // The lines that start with `kind` followed by a blank.
    std::vector<std::string> of(const std::string &kind) const {
        std::vector<std::string> out;
        for (const std::string &line : lines)
            if (line.rfind(kind + " ", 0) == 0)
                out.push_back(line);
        return out;
    }
};

// Runs `arguments` and collects its standard output line by line.
ProbeOutput run_program(std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ProbeOutput result;
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    close(out[0]);
    if (error != 0)
        return result;
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        result.lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
}

std::string hex(const std::vector<uint8_t> &bytes) {
    return morvane::test_support::hex_text(bytes.data(), bytes.size());
}

// What the first pad answers, from a pad of the same profile.
std::vector<uint8_t> answer_of(uint8_t id) {
    sim::SimPad pad;
    std::vector<uint8_t> bytes(pad.report_length(id), 0);
    bytes[0] = id;
    EXPECT_TRUE(pad.get_feature(bytes.data(), bytes.size()));
    return bytes;
}

class HidapiTest : public ::testing::Test {
  protected:
    ProbeOutput probe(std::vector<std::string> probe_arguments) {
        std::vector<std::string> arguments = {MORVANE_SIMPAD_RUN, "--pads", "2"};
        std::string file;
        if (!played.empty()) {
            const morvane::testing::TempFile made =
                morvane::testing::make_temp_file("hidapi-playback-");
            close(made.fd);
            file = made.path;
            std::ofstream(file) << "# played into the first pad\n" << played;
            arguments.insert(arguments.end(), {"--playback", file});
        }
        arguments.insert(arguments.end(), {"--", MORVANE_HIDAPI_PROBE});
        arguments.insert(arguments.end(), probe_arguments.begin(), probe_arguments.end());
        ProbeOutput result = run_program(arguments);
        if (!file.empty())
            std::remove(file.c_str());
        return result;
    }
    std::string played;
};

TEST_F(HidapiTest, ListsBothPadsWithTheirIdsStringsAndSerialNumbers) {
    const ProbeOutput result = probe({});

    ASSERT_EQ(result.status, 0);
    const std::string common =
        "vendor=1d5f product=0101 release=0100 interface=0 bus=1 usage=ff00:0001 "
        "manufacturer=\"Morvane\" product=\"Simulated Pad\" ";
    EXPECT_THAT(result.of("device"),
                ElementsAre("device /dev/hidraw0 " + common + "serial=\"MVS-SIM-000042\"",
                            "device /dev/hidraw1 " + common + "serial=\"MVS-SIM-000043\""));
    // The same strings through an open handle, found by the node's number.
    EXPECT_THAT(result.of("open"),
                ElementsAre("open /dev/hidraw0 manufacturer=\"Morvane\" "
                            "product=\"Simulated Pad\" serial=\"MVS-SIM-000042\"",
                            "open /dev/hidraw1 manufacturer=\"Morvane\" "
                            "product=\"Simulated Pad\" serial=\"MVS-SIM-000043\""));
}

TEST_F(HidapiTest, OpensEachPadAndReadsItsFeatureReports) {
    const sim::SimPad pad;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
    for (uint8_t id : {22, 100}) {  // version, display information
        arguments.insert(arguments.end(), {"--feature", std::to_string(id) + ":" +
                                                            std::to_string(pad.report_length(id))});
    }
    for (const char *node : {"/dev/hidraw0", "/dev/hidraw1"})
        for (uint8_t id : {22, 100})
            expected.push_back(std::string("feature ") + node + " " + std::to_string(id) + " " +
                               hex(answer_of(id)));

    const ProbeOutput result = probe(arguments);

    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.of("feature"), ElementsAreArray(expected));
}

// The kernel's hidraw answers a feature read into a longer buffer with the
// report's bytes and their count; a buffer shorter than the report fails.
TEST_F(HidapiTest, AFeatureReadIntoALongerBufferGetsTheReportAndItsLength) {
    const size_t length = sim::SimPad().report_length(22);
    const std::string answer = "feature /dev/hidraw0 22 " + hex(answer_of(22));
    const struct {
        size_t buffer;
        std::string line;
    } cases[] = {
        {length, answer},
        {length + 1, answer},
        {64, answer},
        {4096, answer},
        {length - 1, "feature /dev/hidraw0 22 failed: ioctl (GFEATURE): Broken pipe"},
    };
    for (const auto &c : cases) {
        const ProbeOutput result = probe({"--feature", "22:" + std::to_string(c.buffer)});

        const bool whole = c.buffer >= length;
        EXPECT_EQ(result.status, whole ? 0 : 1) << c.buffer;
        ASSERT_EQ(result.of("feature").size(), 2u) << c.buffer;
        EXPECT_EQ(result.of("feature").front(), c.line) << c.buffer;
    }
}

TEST_F(HidapiTest, ReceivesTheInputReportsOfThePadOneReportPerRead) {
    played = "01 01 10 00 20 00\n02 01 0a 00 0a 00 01\n02 00 0c 00 0a 00 04\n";

    // One feature request first: the playback starts once a request reached the pad.
    const ProbeOutput result = probe(
        {"--feature", "22:" + std::to_string(sim::SimPad().report_length(22)), "--inputs", "3"});

    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.of("input"), ElementsAre("input /dev/hidraw0 01 01 10 00 20 00",
                                                "input /dev/hidraw0 02 01 0a 00 0a 00 01",
                                                "input /dev/hidraw0 02 00 0c 00 0a 00 04"));
}

}  // namespace
}  // namespace morvane::hidraw
