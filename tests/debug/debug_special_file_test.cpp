// The debug log and the packet trace named as a file that is already there
// or is not a plain file: the user's own file is emptied and made private,
// another user's file and a file with other links are refused untouched, a
// device node keeps its mode and is taken from any user, a device that takes
// no byte is said once, a FIFO nobody reads and a socket are refused at once
// for what they are while a FIFO being read gets the records, a symbolic
// link is refused with a reason that says so, and a program the host starts
// does not inherit the file.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "debug/child_process.h"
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

// A name that is another link to one of the user's files (planted in a
// shared folder where the system lets anyone link to another's file) would
// empty that file and fill it with records. A file with other links is
// refused, and left as it was.
TEST_P(SpecialFileTest, FileWithOtherLinksIsRefusedAndLeftAsItWas) {
    const std::string precious = folder_.file("precious");
    const struct {
        const char *kind;
        bool fifo;
    } files[] = {{"regular file", false}, {"FIFO being read", true}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.kind);
        if (file.fifo)
            ASSERT_EQ(::mkfifo(precious.c_str(), 0644), 0);
        else
            folder_.write("precious", "the user's own words\n");
        ASSERT_EQ(::chmod(precious.c_str(), 0644), 0);
        ASSERT_EQ(::link(precious.c_str(), path().c_str()), 0) << std::strerror(errno);
        const int reader =
            file.fifo ? ::open(precious.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(reader >= 0, file.fifo);

        EXPECT_EQ(start_and_end(), not_written(shown(path()), "it has other links"));

        struct stat info {};
        ASSERT_EQ(::stat(precious.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(info.st_nlink, 2u);
        if (file.fifo) {
            EXPECT_EQ(read_all_there_is(reader), "");
            ::close(reader);
        } else {
            EXPECT_EQ(read_file(precious), "the user's own words\n");
        }
        ASSERT_EQ(::unlink(path().c_str()), 0);
        ASSERT_EQ(::unlink(precious.c_str()), 0);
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

// /dev/null belongs to root, and is made by the system: an ordinary user
// may send the log or the trace there, and nothing is said.
TEST_P(SpecialFileTest, OrdinaryUserMayWriteToDevNull) {
    constexpr uid_t kOrdinaryUser = 65534;  // nobody
    constexpr int kStaysRoot = 3;
    struct stat null_device {};
    ASSERT_EQ(::stat("/dev/null", &null_device), 0) << std::strerror(errno);
    if (::geteuid() != 0 && null_device.st_uid == ::geteuid())
        GTEST_SKIP() << "/dev/null belongs to the user who runs this suite, so no other user's "
                        "device node is at hand";
    // As root, the child becomes user nobody; another user is ordinary as is.
    const ChildEnd end = run_in_child([this] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                                 ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
                                 ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0))
            return kStaysRoot;
        ::setenv("MORVANE_DEBUG_LOCATION", "/dev", 1);
        ::setenv(GetParam().variable, "null", 1);
        morvane_debug_init("ordavis");
        GetParam().record("a record");
        morvane_debug_destroy();
        return 0;
    });
    if (end.in_time && WIFEXITED(end.status) && WEXITSTATUS(end.status) == kStaysRoot)
        GTEST_SKIP() << "the child could not become user " << kOrdinaryUser;
    EXPECT_TRUE(exited_with_success(end)) << describe(end);
    EXPECT_EQ(end.said, "");
}

// The descriptor of the file the module has open, found by what it names;
// -1 when none is.
int open_descriptor_of(const std::string &path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return -1;
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return -1;
    int found = -1;
    while (const dirent *entry = ::readdir(descriptors)) {
        const int fd = std::atoi(entry->d_name);
        struct stat opened {};
        if (entry->d_name[0] != '.' && fd != ::dirfd(descriptors) && ::fstat(fd, &opened) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            found = fd;
    }
    ::closedir(descriptors);
    return found;
}

// A program the host starts must not keep the file open: a FIFO's reader
// would then never see its end, and the program could write into the log.
TEST_P(SpecialFileTest, ProgramsTheHostStartsDoNotInheritTheFile) {
    const struct {
        const char *kind;
        bool there;
    } files[] = {{"made now", false}, {"the user's own, already there", true}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.kind);
        if (file.there)
            folder_.write("named", "old\n");
        morvane_debug_init("ordavis");
        GetParam().record("a record");

        const int fd = open_descriptor_of(path());
        ASSERT_GE(fd, 0) << "the file is not open";
        const int flags = ::fcntl(fd, F_GETFD);
        EXPECT_GE(flags, 0) << std::strerror(errno);
        EXPECT_NE(flags & FD_CLOEXEC, 0) << "a program the host starts inherits descriptor " << fd;
        morvane_debug_destroy();
        ASSERT_EQ(::unlink(path().c_str()), 0);
    }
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
