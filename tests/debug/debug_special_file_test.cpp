// The debug log and the packet trace named as a file that is already there
// or is not a plain file: the user's own file is emptied and made private,
// another user's file is refused untouched, a device node keeps its mode, a
// device that takes no byte is said once, a FIFO nobody reads and a socket
// are refused at once for what they are while a FIFO being read gets the
// records, and a symbolic link is refused with a reason that says so.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "debug/logged_files.h"
#include "debug/shown_text.h"
#include "support/slowdown.h"

namespace morvane::debug::testing {
namespace {

using SpecialFileTest = LoggedFileTest;

// Everything a reader gets from `fd` (opened without waiting) until the
// writers have gone.
std::string read_all_there_is(int fd) {
    std::string read_back;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        read_back.append(buffer, static_cast<size_t>(got));
    return read_back;
}

TEST_P(SpecialFileTest, OwnLongerFileIsEmptiedAndMadePrivate) {
    std::string old_content;
    while (old_content.size() < 20000) old_content += "the old content ";
    folder_.write("named", old_content);
    ASSERT_EQ(::chmod(path().c_str(), 0644), 0);

    EXPECT_EQ(start_and_end(), "");

    const std::string written = read_file(path());
    EXPECT_NE(written.find(std::string(GetParam().written, GetParam().written_size)),
              std::string::npos);
    EXPECT_EQ(written.find("the old content"), std::string::npos)
        << "the old content is left behind";
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

// In a shared sticky folder such as /tmp, another user may make the name
// the log will take before it is opened, and read or feed on what lands in
// it. Such a file is refused, and left as it was.
TEST_P(SpecialFileTest, AnotherUsersFileIsRefusedAndLeftAsItWas) {
    constexpr uid_t kOtherUser = 65534;  // nobody
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file that another user owns takes root, and this suite does "
                        "not run as root";
    const std::string shared = folder_.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ::setenv("MORVANE_DEBUG_LOCATION", shared.c_str(), 1);
    const std::string theirs = shared + "/named";

    const struct {
        const char *kind;
        bool fifo;
    } files[] = {{"regular file", false}, {"FIFO being read", true}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.kind);
        if (file.fifo)
            ASSERT_EQ(::mkfifo(theirs.c_str(), 0666), 0);
        else
            folder_.write("shared/named", "their own words\n");
        if (::chown(theirs.c_str(), kOtherUser, kOtherUser) != 0)
            GTEST_SKIP() << "no file can be given to user " << kOtherUser << " here ("
                         << std::strerror(errno) << ")";
        ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
        const int reader =
            file.fifo ? ::open(theirs.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(reader >= 0, file.fifo);

        EXPECT_EQ(start_and_end(), not_written(shown(theirs), "it belongs to another user"));

        struct stat info {};
        ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_mode & 07777, 0666u);
        if (file.fifo) {
            EXPECT_EQ(read_all_there_is(reader), "");
            ::close(reader);
        } else {
            EXPECT_EQ(read_file(theirs), "their own words\n");
        }
        ASSERT_EQ(::unlink(theirs.c_str()), 0);
    }
}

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

// A device that takes no byte stands for a full disk: the first write that
// fails is said, with why, and no other.
TEST_P(SpecialFileTest, WriteThatFailsIsSaidOnce) {
    // A twin of /dev/full.
    if (::mknod(path().c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device node can be made here (" << std::strerror(errno)
                     << "): making one takes the right to make device nodes";

    EXPECT_EQ(start_and_end(), std::string("morvane: the ") + GetParam().what +
                                   " ends: cannot write " + shown(path()) + ": " +
                                   std::strerror(ENOSPC) + "\n");
}

TEST_P(SpecialFileTest, FifoNobodyReadsIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    auto said = std::async(std::launch::async, [this] { return start_and_end(); });
    if (said.wait_for(morvane::testing::patience(std::chrono::seconds(20))) !=
        std::future_status::ready) {
        // Release the start that waits for a reader, so the test can end.
        const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK);
        said.wait();
        if (reader >= 0)
            ::close(reader);
        FAIL() << "the start waited for a reader of the FIFO";
    }
    EXPECT_EQ(said.get(), not_written(shown(path()), "it is a FIFO nobody reads"));
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_P(SpecialFileTest, SocketIsRefusedForWhatItIs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path().size() >= sizeof address.sun_path)
        GTEST_SKIP() << "the test's folder (" << folder_.path()
                     << ") is too long a path for a socket's name";
    std::memcpy(address.sun_path, path().c_str(), path().size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0) << std::strerror(errno);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0)
        << std::strerror(errno);

    EXPECT_EQ(start_and_end(), not_written(shown(path()), "it is a socket"));
    ::close(socket);
}

TEST_P(SpecialFileTest, FifoBeingReadGetsTheRecords) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    // What a start writes stays far below the pipe's buffer.
    EXPECT_EQ(start_and_end(), "");

    const std::string read_back = read_all_there_is(reader);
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

    EXPECT_EQ(start_and_end(),
              not_written(shown(path()), std::string("it is a symbolic link, and the ") +
                                             GetParam().what +
                                             " is not written through a symbolic link"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

INSTANTIATE_TEST_SUITE_P(LoggedFiles, SpecialFileTest, ::testing::ValuesIn(kLoggedFiles),
                         logged_file_name);

}  // namespace
}  // namespace morvane::debug::testing
