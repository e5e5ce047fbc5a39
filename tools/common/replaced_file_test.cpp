// Output files written anew: a failure leaves the old file whole and no new
// file beside it; a link keeps leading to the new file; the mode stays.
#include "replaced_file.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "writable_path.h"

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
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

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

// What writable() answers for `path` in a process that may not write into
// `folder`: this one where it is unprivileged, else a child that gives up
// root (root writes anywhere) for "nobody". The folder must not take new
// files from that user, while the file there may be written by all.
std::string writable_as_unprivileged(const std::string &path) {
    if (geteuid() != 0) {
        std::string reason;
        return writable(path, reason) ? "writable" : reason;
    }
    int answer[2];
    if (pipe(answer) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        std::string reason;
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            reason = "cannot become nobody";
        else if (writable(path, reason))
            reason = "writable";
        const ssize_t ignored = write(answer[1], reason.data(), reason.size());
        (void)ignored;
        _exit(0);
    }
    close(answer[1]);
    std::string reason;
    char buffer[256];
    ssize_t got;
    while ((got = read(answer[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, static_cast<size_t>(got));
    close(answer[0]);
    waitpid(child, nullptr, 0);
    return reason;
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

}  // namespace
}  // namespace morvane::tools
