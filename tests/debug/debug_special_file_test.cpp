// The debug log and the packet trace named as something other than a plain
// file: a device node keeps its mode, a FIFO nobody reads is refused at once
// while one being read gets the records, and a symbolic link is refused with
// a reason that says so.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-trace.h"
#include "support/output_capture.h"
#include "support/slowdown.h"

namespace morvane::debug::testing {
namespace {

// The log or the trace: how it is turned on and named, and what a start
// writes to it.
struct LoggedFile {
    const char *kind;
    const char *what;      // as the standard error names it
    const char *enable;    // the variable that turns it on
    const char *variable;  // the variable that names its file
    const char *written;   // a piece of what a start writes to it
    size_t written_size;
};

const LoggedFile kLoggedFiles[] = {
    {"log", "debug log", "MORVANE_DEBUG", "MORVANE_DEBUG_FILE", "a record", 8},
    // The trace's global header starts with the pcap magic, little-endian.
    {"trace", "packet trace", "MORVANE_TRACE", "MORVANE_TRACE_FILE", "\xD4\xC3\xB2\xA1", 4},
};

void PrintTo(const LoggedFile &file, std::ostream *out) {
    *out << file.kind;
}

class SpecialFileTest : public ::testing::TestWithParam<LoggedFile> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
        ::setenv(GetParam().enable, "1", 1);
        ::setenv(GetParam().variable, "named", 1);
    }
    void TearDown() override { morvane_debug_destroy(); }

    std::string path() const { return folder_.file("named"); }

    // A start that writes to the file, then ends; answers the standard error.
    static std::string start_and_end() {
        morvane::testing::OutputCapture captured(STDERR_FILENO);
        morvane_debug_init("ordavis");
        morvane_debug_report_message("TestBody", "debug_special_file_test.cpp", 1,
                                     MORVANE_DEBUG_LEVEL_SEVERE, "%s", "a record");
        morvane_debug_write_trace_header();
        morvane_debug_destroy();
        return captured.finish();
    }

    TempFolder folder_;
};

TEST_P(SpecialFileTest, DeviceNodeKeepsItsModeAndOwner) {
    // A twin of /dev/null, made where the test may remove it again.
    if (::mknod(path().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (" << std::strerror(errno)
                     << "): making one takes the right to make device nodes";
    ASSERT_EQ(::chmod(path().c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path().c_str(), &before), 0);

    EXPECT_EQ(start_and_end(), "");

    struct stat after {};
    ASSERT_EQ(::stat(path().c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_P(SpecialFileTest, FifoNobodyReadsIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    auto said = std::async(std::launch::async, start_and_end);
    if (said.wait_for(morvane::testing::patience(std::chrono::seconds(20))) !=
        std::future_status::ready) {
        // Release the start that waits for a reader, so the test can end.
        const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK);
        said.wait();
        if (reader >= 0)
            ::close(reader);
        FAIL() << "the start waited for a reader of the FIFO";
    }
    EXPECT_EQ(said.get(), std::string("morvane: no ") + GetParam().what +
                              " is written: cannot open " + path() + ": " + std::strerror(ENXIO) +
                              "\n");
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_P(SpecialFileTest, FifoBeingReadGetsTheRecords) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    // What a start writes stays far below the pipe's buffer.
    EXPECT_EQ(start_and_end(), "");

    std::string read_back;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
        read_back.append(buffer, static_cast<size_t>(got));
    EXPECT_EQ(got, 0) << std::strerror(errno);
    ::close(reader);
    EXPECT_NE(read_back.find(std::string(GetParam().written, GetParam().written_size)),
              std::string::npos)
        << read_back;
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_P(SpecialFileTest, SymbolicLinkIsRefusedForWhatItIs) {
    const std::string target = folder_.file("elsewhere");
    ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);

    EXPECT_EQ(start_and_end(), std::string("morvane: no ") + GetParam().what +
                                   " is written: cannot open " + path() +
                                   ": it is a symbolic link, and the " + GetParam().what +
                                   " is not written through a symbolic link\n");
    EXPECT_FALSE(std::filesystem::exists(target));
}

INSTANTIATE_TEST_SUITE_P(LoggedFiles, SpecialFileTest, ::testing::ValuesIn(kLoggedFiles),
                         [](const ::testing::TestParamInfo<LoggedFile> &info) {
                             return std::string(info.param.kind);
                         });

}  // namespace
}  // namespace morvane::debug::testing
