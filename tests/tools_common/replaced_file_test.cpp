// Output files written anew: a failure leaves the old file whole and no new
// file beside it; a link keeps leading to the new file, where the kernel
// would follow it; the mode, the group and (for root) the owner stay; the
// new file is private until it is whole.
#include "common/replaced_file.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/writable_path.h"
#include "support/temp_folder.h"

namespace morvane::tools {
namespace {

class ReplacedFileTest : public ::testing::Test {
  protected:
    void SetUp() override { folder_ = morvane::testing::make_temp_folder("replaced-file-"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file(const std::string &name) const { return folder_ + "/" + name; }

    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static void put(const std::string &path, const std::string &content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::function<bool(std::FILE *)> writing(const std::string &content) {
        return [content](std::FILE *stream) {
            std::fwrite(content.data(), 1, content.size(), stream);
            return true;
        };
    }
    std::vector<std::string> entries() const { return morvane::testing::folder_entries(folder_); }

    std::string folder_;
};

TEST_F(ReplacedFileTest, ALongerOldFileLeavesNoTailAndKeepsItsMode) {
    put(file("out.txt"), "an old and much longer content\n");
    ASSERT_EQ(chmod(file("out.txt").c_str(), 0640), 0);
    EXPECT_EQ(replace_file(file("out.txt"), writing("new\n")), 0);
    EXPECT_EQ(read(file("out.txt")), "new\n");
    struct stat info {};
    ASSERT_EQ(stat(file("out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

// A tool being stopped replaces nothing, whether the stop came during the
// write or after it, just before the rename.
TEST_F(ReplacedFileTest, AStopLeavesTheOldFileAndNothingBeside) {
    for (const int asked_before_stop : {0, 1}) {
        SCOPED_TRACE(asked_before_stop == 0 ? "stopped during the write"
                                            : "stopped before the rename");
        put(file("out.txt"), "old\n");
        int asked = 0;
        EXPECT_EQ(replace_file(file("out.txt"), writing("new\n"),
                               [&] { return asked++ < asked_before_stop; }),
                  EINTR);
        EXPECT_EQ(read(file("out.txt")), "old\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    }
}

TEST_F(ReplacedFileTest, ANewFileTakesTheUmask) {
    const mode_t old_mask = umask(027);
    const int error = replace_file(file("new.txt"), writing("made\n"));
    umask(old_mask);
    EXPECT_EQ(error, 0);
    struct stat info {};
    ASSERT_EQ(stat(file("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read(file("new.txt")), "made\n");
}

// A link, dangling or not, keeps leading to the file: the new file goes
// beside the link's target, even when the target is given as a whole path.
TEST_F(ReplacedFileTest, ALinkKeepsLeadingToTheNewFile) {
    std::filesystem::create_directory(file("elsewhere"));
    for (const bool target_there : {true, false}) {
        SCOPED_TRACE(target_there ? "to an old file" : "dangling");
        const std::string target = file(target_there ? "elsewhere/old.txt" : "elsewhere/new.txt");
        if (target_there)
            put(target, "old\n");
        const std::string link = file(target_there ? "old-link" : "new-link");
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        EXPECT_EQ(replace_file(link, writing("through the link\n")), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(read(target), "through the link\n");
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"elsewhere", "new-link", "old-link"}));
}

// A write that fails (here at the file-size limit, as on a full disk) or a
// writer that gives up leaves the old file as it was, and nothing beside it.
TEST_F(ReplacedFileTest, AFailedWriteKeepsTheOldFileWhole) {
    const std::string old(3000, 'o');
    put(file("keep.png"), old);
    struct Case {
        const char *name;
        rlim_t size_limit;
        std::function<bool(std::FILE *)> write;
        int error;
    } cases[] = {
        {"over the size limit", 1024, writing(std::string(5000, 'n')), EFBIG},
        {"the writer fails", RLIM_INFINITY,
         [](std::FILE *stream) {
             std::fputs("half", stream);
             errno = EINVAL;
             return false;
         },
         EINVAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limit = saved;
        limit.rlim_cur = c.size_limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        const int error = replace_file(file("keep.png"), c.write);
        std::signal(SIGXFSZ, previous);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read(file("keep.png")), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"});
    }
}

TEST_F(ReplacedFileTest, OnlyARegularFileOrNoneIsFitToBeWrittenOver) {
    put(file("plain"), "x");
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(file("folder"));
    ASSERT_EQ(symlink(file("fifo").c_str(), file("link-to-fifo").c_str()), 0);
    const struct {
        const char *name;
        bool fit;
        const char *reason;
    } cases[] = {
        {"plain", true, ""},
        {"absent", true, ""},
        {"fifo", false, "not a regular file"},
        {"link-to-fifo", false, "not a regular file"},
        {"folder", false, "Is a directory"},
    };
    for (const auto &c : cases) {
        std::string reason;
        EXPECT_EQ(regular_or_absent(file(c.name), reason), c.fit) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    std::string reason;
    EXPECT_FALSE(regular_or_absent("/dev/null", reason));
}

// The user the cases that need another one run as, and a group it is not
// in, and another user that owns files: ids that need no entry in the
// system's lists.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;
constexpr gid_t kSharedGroup = 4321;
constexpr uid_t kOtherUser = 12345;

// What `work` answers in a child process that runs as the user nobody (in
// the groups `groups` beside its own), or "cannot become nobody".
std::string as_nobody(const std::function<std::string()> &work,
                      const std::vector<gid_t> &groups = {}) {
    int answer[2];
    if (pipe(answer) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        std::string said = "cannot become nobody";
        if (setgroups(groups.size(), groups.data()) == 0 && setgid(kNobodyGroup) == 0 &&
            setuid(kNobody) == 0)
            said = work();
        const ssize_t ignored = write(answer[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(answer[1]);
    std::string said;
    char buffer[256];
    ssize_t got;
    while ((got = read(answer[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(got));
    close(answer[0]);
    waitpid(child, nullptr, 0);
    return said;
}

// What writable() answers for `path`.
std::string writable_answer(const std::string &path) {
    std::string reason;
    return writable(path, reason) ? "writable" : reason;
}

// What writable() answers for `path` in a process that may not write into
// `folder`: this one where it is unprivileged, else a child that gives up
// root (root writes anywhere) for "nobody". The folder must not take new
// files from that user, while the file there may be written by all.
std::string writable_as_unprivileged(const std::string &path) {
    if (geteuid() != 0)
        return writable_answer(path);
    return as_nobody([&] { return writable_answer(path); });
}

// The new file is made beside the old one: a writable file in a folder that
// takes no new file cannot be replaced, and is refused before any work.
TEST_F(ReplacedFileTest, AWritableFileInAFolderThatTakesNoNewFileIsRefused) {
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    std::filesystem::create_directory(file("shut"));
    put(file("shut/out.txt"), "old\n");
    ASSERT_EQ(chmod(file("shut/out.txt").c_str(), 0666), 0);
    ASSERT_EQ(chmod(file("shut").c_str(), 0555), 0);
    EXPECT_EQ(writable_as_unprivileged(file("shut/out.txt")), std::strerror(EACCES));
    ASSERT_EQ(chmod(file("shut").c_str(), 0777), 0);
    EXPECT_EQ(writable_as_unprivileged(file("shut/out.txt")), "writable");
}

// The name, once written, may have turned into something no write replaces:
// the file is not put there, the thing stays, and nothing is left beside it.
TEST_F(ReplacedFileTest, ANameThatTurnedIntoAnotherKindIsNotReplaced) {
    put(file("other.txt"), "other\n");
    const struct {
        const char *name;
        std::function<int(const std::string &)> make;
        mode_t kind;
        int error;
    } cases[] = {
        {"a FIFO", [](const std::string &path) { return mkfifo(path.c_str(), 0600); }, S_IFIFO,
         kNotRegularFile},
        {"a device",
         [](const std::string &path) { return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)); },
         S_IFCHR, kNotRegularFile},
        {"a folder", [](const std::string &path) { return mkdir(path.c_str(), 0700); }, S_IFDIR,
         EISDIR},
        {"a link",
         [&](const std::string &path) { return symlink(file("other.txt").c_str(), path.c_str()); },
         S_IFLNK, kNotRegularFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string late = file("late.png");
        put(late, "old\n");
        int made = -1;
        int made_error = 0;
        const int error = replace_file(late, [&](std::FILE *stream) {
            std::fputs("new\n", stream);
            made = unlink(late.c_str()) == 0 ? c.make(late) : -1;
            made_error = errno;
            return true;
        });
        if (made != 0 && made_error == EPERM) {
            std::printf("skipped %s: this process may not make one\n", c.name);
            std::filesystem::remove(late);
            continue;
        }
        ASSERT_EQ(made, 0) << std::strerror(made_error);
        EXPECT_EQ(error, c.error) << replace_failure(error);
        struct stat info {};
        ASSERT_EQ(lstat(late.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(entries(), (std::vector<std::string>{"late.png", "other.txt"}));
        EXPECT_EQ(read(file("other.txt")), "other\n");
        std::filesystem::remove(late);
    }
    EXPECT_EQ(replace_failure(kNotRegularFile), "not a regular file");
}

// In a sticky folder all may write, a link is followed only where the
// kernel would: when it is the writer's own or the folder owner's, on
// every part of the path (a folder part, a part the writer's own link
// leads through, the last part). Another user's link leads nowhere, so the
// file it names is left alone. In a sticky folder that only its owner and
// group may write, or in one that is not sticky, every link is followed.
TEST_F(ReplacedFileTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    std::filesystem::create_directory(file("shared"));
    std::filesystem::create_directory(file("private"));
    const std::string victim = file("private/victim.txt");
    // Where the link is planted: the link, what it leads to, and the path
    // written.
    enum class Part { Last, Folder, ThroughOwnLink };
    const auto planted = [&](Part part) {
        struct Planted {
            std::string link, text, path;
        };
        switch (part) {
            case Part::Last:
                return Planted{file("shared/display.png"), victim, file("shared/display.png")};
            case Part::Folder:
                return Planted{file("shared/folder"), file("private"),
                               file("shared/folder/victim.txt")};
            case Part::ThroughOwnLink:
                break;
        }
        return Planted{file("shared/folder"), file("private"), file("own-link")};
    };
    const struct {
        const char *name;
        Part part;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"another user's link, the last part", Part::Last, 01777, 0, kOtherUser, false},
        {"another user's link, a folder part", Part::Folder, 01777, 0, kOtherUser, false},
        {"another user's link, behind the writer's own", Part::ThroughOwnLink, 01777, 0, kOtherUser,
         false},
        {"the writer's own link, the last part", Part::Last, 01777, 0, 0, true},
        {"the writer's own link, a folder part", Part::Folder, 01777, 0, 0, true},
        {"the folder owner's link, the last part", Part::Last, 01777, kOtherUser, kOtherUser, true},
        {"the folder owner's link, a folder part", Part::Folder, 01777, kOtherUser, kOtherUser,
         true},
        {"a sticky folder others may not write, the last part", Part::Last, 01770, 0, kOtherUser,
         true},
        {"a sticky folder others may not write, a folder part", Part::Folder, 01770, 0, kOtherUser,
         true},
        {"a folder all may write, not sticky", Part::Folder, 0777, 0, kOtherUser, true},
    };
    ASSERT_EQ(symlink(file("shared/folder/victim.txt").c_str(), file("own-link").c_str()), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(victim, "victim\n");
        const auto link = planted(c.part);
        ASSERT_EQ(chown(file("shared").c_str(), c.folder_owner, 0), 0);
        ASSERT_EQ(chmod(file("shared").c_str(), c.folder_mode), 0);
        ASSERT_EQ(symlink(link.text.c_str(), link.link.c_str()), 0);
        ASSERT_EQ(lchown(link.link.c_str(), c.link_owner, 0), 0);
        EXPECT_EQ(writable_answer(link.path), c.followed ? "writable" : std::strerror(EACCES));
        EXPECT_EQ(replace_file(link.path, writing("picture\n")), c.followed ? 0 : EACCES);
        EXPECT_EQ(read(victim), c.followed ? "picture\n" : "victim\n");
        EXPECT_EQ(morvane::testing::folder_entries(file("private")),
                  std::vector<std::string>{"victim.txt"});
        EXPECT_TRUE(std::filesystem::is_symlink(link.link));
        std::filesystem::remove(link.link);
    }
}

// The folder is found once: a link another user plants on the path after
// the check (here in place of a folder, between the check and the write, or
// while the file is written) does not lead the write to the folder it names.
TEST_F(ReplacedFileTest, ALinkPlantedAfterTheCheckDoesNotLeadTheWrite) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    std::filesystem::create_directory(file("private"));
    std::filesystem::create_directory(file("shared"));
    ASSERT_EQ(chmod(file("shared").c_str(), 01777), 0);
    const std::string path = file("shared/folder/out.png");
    // Moves the folder aside and plants another user's link in its place.
    const auto plant = [&] {
        std::filesystem::rename(file("shared/folder"), file("shared/moved"));
        return symlink(file("private").c_str(), file("shared/folder").c_str()) == 0 &&
               lchown(file("shared/folder").c_str(), kOtherUser, 0) == 0;
    };
    for (const bool during_the_write : {false, true}) {
        SCOPED_TRACE(during_the_write ? "while the file is written"
                                      : "between the check and the write");
        std::filesystem::create_directory(file("shared/folder"));
        EXPECT_EQ(writable_answer(path), "writable");
        bool planted = false;
        if (!during_the_write)
            planted = plant();
        const int error = replace_file(path, [&](std::FILE *stream) {
            if (during_the_write)
                planted = plant();
            return std::fputs("picture\n", stream) >= 0;
        });
        ASSERT_TRUE(planted);
        // Refused before the write, or written into the folder found.
        EXPECT_EQ(error, during_the_write ? 0 : EACCES);
        EXPECT_EQ(
            morvane::testing::folder_entries(file("shared/moved")),
            during_the_write ? std::vector<std::string>{"out.png"} : std::vector<std::string>{});
        EXPECT_EQ(morvane::testing::folder_entries(file("private")), std::vector<std::string>{});
        std::filesystem::remove(file("shared/folder"));
        std::filesystem::remove_all(file("shared/moved"));
    }
}

// Root writing over another user's file gives the new file that user and
// group, with every permission bit of the old one.
TEST_F(ReplacedFileTest, RootKeepsTheOwnerOfAnotherUsersFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "writing over another user's file keeping its owner needs root";
    const std::string theirs = file("theirs.png");
    put(theirs, "theirs\n");
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kSharedGroup), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 06750), 0);
    EXPECT_EQ(replace_file(theirs, writing("root's\n")), 0);
    EXPECT_EQ(read(theirs), "root's\n");
    struct stat info {};
    ASSERT_EQ(stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kSharedGroup);
    EXPECT_EQ(info.st_mode & 07777, 06750u);
}

// An ordinary user may write over another user's file it may write: the
// writer then owns the new file (only root gives a file away), which keeps
// the old one's group where the writer is a member of it, and its mode
// without the set-user-id and set-group-id bits.
TEST_F(ReplacedFileTest, AnOrdinaryUserWritesOverAnotherUsersWritableFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "running as another user and giving a file to a group need root";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    std::filesystem::create_directory(file("open"));
    ASSERT_EQ(chmod(file("open").c_str(), 0777), 0);
    const std::string shared = file("open/shared.txt");
    const struct {
        const char *name;
        std::vector<gid_t> groups;
        mode_t mode;
        gid_t group;
        mode_t new_mode;
    } cases[] = {
        {"a member of the file's group", {kSharedGroup}, 0660, kSharedGroup, 0660},
        {"not a member", {}, 0666, kNobodyGroup, 0666},
        // The writer could set them on its own file: a program of root's,
        // set-user-id, would become one that runs as the writer.
        {"set-user-id and set-group-id", {kSharedGroup}, 06770, kSharedGroup, 0770},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(shared, "root's\n");
        ASSERT_EQ(chown(shared.c_str(), 0, kSharedGroup), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
        const std::string said = as_nobody(
            [&] { return replace_failure(replace_file(shared, writing("nobody's\n"))); }, c.groups);
        EXPECT_EQ(said, replace_failure(0));
        EXPECT_EQ(read(shared), "nobody's\n");
        struct stat info {};
        ASSERT_EQ(stat(shared.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.new_mode);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"open"});
}

// The new file is the writer's alone until it is whole: its final mode
// comes just before it takes the old one's place.
TEST_F(ReplacedFileTest, TheNewFileIsPrivateWhileItIsWritten) {
    put(file("old.txt"), "old\n");
    ASSERT_EQ(chmod(file("old.txt").c_str(), 0644), 0);
    const mode_t old_mask = umask(0);
    for (const char *name : {"old.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        mode_t while_written = 0;
        const int error = replace_file(file(name), [&](std::FILE *stream) {
            struct stat info {};
            while_written = fstat(fileno(stream), &info) == 0 ? info.st_mode & 07777 : 07777;
            return std::fputs("new\n", stream) >= 0;
        });
        EXPECT_EQ(error, 0);
        EXPECT_EQ(while_written, 0600u);
        struct stat info {};
        ASSERT_EQ(stat(file(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, std::string(name) == "old.txt" ? 0644u : 0666u);
    }
    umask(old_mask);
}

// The new file's own name is short, so any name the folder takes can be
// written: one of the longest a name may be (255 bytes) too.
TEST_F(ReplacedFileTest, TheLongestNameCanBeReplaced) {
    const std::string name = std::string(251, 'n') + ".png";
    put(file(name), "old\n");
    EXPECT_EQ(replace_file(file(name), writing("new\n")), 0);
    EXPECT_EQ(read(file(name)), "new\n");
    EXPECT_EQ(entries(), std::vector<std::string>{name});
}

// A writer that throws leaves the old file whole, no new file beside it
// and no descriptor open.
TEST_F(ReplacedFileTest, AThrowingWriterLeavesNothingBehind) {
    put(file("keep.pdf"), "old\n");
    const auto open_descriptors = [] {
        const auto list = std::filesystem::directory_iterator("/proc/self/fd");
        return std::distance(std::filesystem::begin(list), std::filesystem::end(list));
    };
    const auto before = open_descriptors();
    EXPECT_THROW(replace_file(file("keep.pdf"),
                              [](std::FILE *stream) -> bool {
                                  std::fputs("half", stream);
                                  throw std::bad_alloc();
                              }),
                 std::bad_alloc);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(read(file("keep.pdf")), "old\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.pdf"});
}

// In a sticky folder only the file's owner, the folder's owner or root may
// rename over a file, whoever may write it: such an output is refused
// before any work, not after it.
TEST_F(ReplacedFileTest, AFileTheRenameMayNotReplaceIsRefusedAtTheStart) {
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    std::filesystem::create_directory(file("shared"));
    const std::string output = file("shared/out.png");
    const struct {
        const char *name;
        uid_t folder_owner;
        uid_t file_owner;
        std::string nobody_answer;
    } cases[] = {
        {"another user's file", 0, kOtherUser, std::strerror(EPERM)},
        {"the writer's own file", 0, kNobody, "writable"},
        {"in the writer's own folder", kNobody, kOtherUser, "writable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(output, "old\n");
        ASSERT_EQ(chown(output.c_str(), c.file_owner, 0), 0);
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        ASSERT_EQ(chown(file("shared").c_str(), c.folder_owner, 0), 0);
        ASSERT_EQ(chmod(file("shared").c_str(), 01777), 0);
        EXPECT_EQ(as_nobody([&] { return writable_answer(output); }), c.nobody_answer);
        EXPECT_EQ(writable_answer(output), "writable");
    }
}

}  // namespace
}  // namespace morvane::tools
