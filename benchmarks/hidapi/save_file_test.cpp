// The saved copy of hidapi_side_by_side's figures: a failing write or close
// is reported, an old file is replaced whole or left whole, and a path that
// is no regular file is left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "save_file.h"
#include "support/temp_folder.h"

namespace morvane::bench {
namespace {

constexpr const char *kFigures = "Highest paced rate without loss\n";

void some_figures(std::FILE *out) {
    std::fprintf(out, "%s", kFigures);
}

// A folder of the test's own, removed with what is in it.
class Folder {
  public:
    Folder() : path_(morvane::testing::make_temp_folder("save-file-test-")) {}
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const { return morvane::testing::folder_entries(path_); }

  private:
    std::string path_;
};

std::string text_of(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string &file, const std::string &text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Runs `step` with files limited to `bytes` and SIGXFSZ ignored, so that a
// write past the limit fails with EFBIG instead of ending the test.
void with_file_size_limit(rlim_t bytes, const std::function<void()> &step) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    step();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &old_action, nullptr);
}

TEST(SaveFile, ReportsAWriteThatFailsOnlyAtTheClose) {
    // The figures stay in the stream's buffer until the close, whose write
    // meets the file size limit; the save leaves the folder as it was.
    const char *const olds[] = {nullptr, "earlier figures, longer than the limit\n"};
    for (const char *old : olds) {
        SCOPED_TRACE(old == nullptr ? "no old file" : "an old file");
        Folder folder;
        const std::string file = folder / "figures.txt";
        if (old != nullptr)
            write_text(file, old);
        std::string reason;
        with_file_size_limit(16, [&] { reason = save_file(file, some_figures); });
        EXPECT_EQ(reason, "File too large");
        if (old == nullptr) {
            EXPECT_EQ(folder.names(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(text_of(file), old) << "the old file was not kept whole";
            EXPECT_EQ(folder.names(), std::vector<std::string>{"figures.txt"});
        }
    }
}

TEST(SaveFile, WritesTheFigures) {
    // A new file, and an old one that was longer: nothing of it stays after
    // the figures.
    const char *const olds[] = {nullptr,
                                "Earlier figures of a longer run, with many more lines\n"
                                "than this save writes\n"};
    for (const char *old : olds) {
        SCOPED_TRACE(old == nullptr ? "no old file" : "a longer old file");
        Folder folder;
        const std::string file = folder / "figures.txt";
        if (old != nullptr)
            write_text(file, old);
        EXPECT_EQ(save_refusal(file), "");
        EXPECT_EQ(save_file(file, some_figures), "");
        EXPECT_EQ(text_of(file), kFigures);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"figures.txt"});
    }
}

// Makes a socket file at `path`: something that is there and no regular file.
bool make_socket_file(const std::string &path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

TEST(SaveFile, LeavesWhatIsNoRegularFile) {
    const struct {
        const char *what;
        std::function<bool(const std::string &)> make;
        mode_t type;
        const char *reason;
    } cases[] = {
        {"a socket", make_socket_file, S_IFSOCK, "not a regular file"},
        {"a folder", [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; },
         S_IFDIR, "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string path = folder / "figures.txt";
        ASSERT_TRUE(c.make(path));
        EXPECT_EQ(save_refusal(path), c.reason);
        EXPECT_EQ(save_file(path, some_figures), c.reason);
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << "it was replaced";
        EXPECT_EQ(folder.names(), std::vector<std::string>{"figures.txt"});
    }
}

}  // namespace
}  // namespace morvane::bench
