// Where a write to a path lands: the folder reached through every link on
// the path, by its path through no link, and the name in it; a path that
// names a folder or reaches none is said so.
#include "common/output_place.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvane::tools {
namespace {

// Fixture: each test gets a fresh temp folder, and real_ holds its path with every link resolved,
// against which expected folder paths are written.
class OutputPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = morvane::testing::make_temp_folder("output-place-");
        // The folder's own path through no link (TMPDIR may hold one).
        const std::unique_ptr<char, decltype(&free)> real(realpath(folder_.c_str(), nullptr),
                                                          &free);
        // realpath allocates its answer, freed by the unique_ptr's deleter; a null answer stops
        // SetUp before real_ is set.
        ASSERT_NE(real, nullptr);
        real_ = real.get();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Builds on folder_, not real_, so every tested path first passes through any link in the temp
    // folder's own path.
    std::string file(const std::string &name) const { return folder_ + "/" + name; }

    std::string folder_;
    std::string real_;
};

TEST_F(OutputPlaceTest, TheFolderIsReachedThroughEveryLinkOnThePath) {
    std::filesystem::create_directories(file("a/b"));
    std::filesystem::create_directories(file("elsewhere/deep"));
    std::ofstream(file("a/plain")) << "x";
    ASSERT_EQ(symlink("../elsewhere", file("a/to-elsewhere").c_str()), 0);
    ASSERT_EQ(symlink(file("elsewhere/deep").c_str(), file("absolute").c_str()), 0);
    // Dangling on purpose: the target's last part need not exist, and the place is the folder
    // reached through to-elsewhere, with the name named.png.
    ASSERT_EQ(symlink("a/to-elsewhere/deep/named.png", file("to-file").c_str()), 0);
    // Two links naming each other, so resolving either never ends.
    ASSERT_EQ(symlink("loop-2", file("loop-1").c_str()), 0);
    ASSERT_EQ(symlink("loop-1", file("loop-2").c_str()), 0);
    // Example: "a/to-elsewhere/../a/plain" follows the link to elsewhere first, so ".." lands in
    // the temp folder and the place is real_/a with name plain.
    const struct {
        const char *path;
        int error;
        std::string folder;
        const char *name;
    } cases[] = {
        {"a/b/new.png", 0, real_ + "/a/b", "new.png"},
        {"a//b/./../b/new.png", 0, real_ + "/a/b", "new.png"},
        {"a/to-elsewhere/new.png", 0, real_ + "/elsewhere", "new.png"},
        {"absolute/new.png", 0, real_ + "/elsewhere/deep", "new.png"},
        {"a/to-elsewhere/../a/plain", 0, real_ + "/a", "plain"},
        {"to-file", 0, real_ + "/elsewhere/deep", "named.png"},
        {"a/b/", EISDIR, "", ""},
        {"a/b/..", EISDIR, "", ""},
        {"missing/new.png", ENOENT, "", ""},
        {"a/plain/new.png", ENOTDIR, "", ""},
        {"loop-1", ELOOP, "", ""},
        {"loop-1/new.png", ELOOP, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        OutputPlace place;
        EXPECT_EQ(find_output_place(file(c.path), place), c.error) << std::strerror(c.error);
        if (c.error != 0) {
            // After a failure no descriptor is held, shown as -1.
            EXPECT_EQ(place.folder(), -1);
            continue;
        }
        EXPECT_EQ(place.folder_path(), c.folder);
        EXPECT_EQ(place.name(), c.name);
        // The descriptor held is that folder.
        struct stat held {};
        struct stat named {};
        ASSERT_EQ(fstat(place.folder(), &held), 0);
        ASSERT_EQ(stat(c.folder.c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino);
    }
    OutputPlace root;
    // "/" is itself a folder, with no folder above it to hold a name.
    EXPECT_EQ(find_output_place("/", root), EISDIR);
    EXPECT_EQ(find_output_place("", root), ENOENT);
}

}  // namespace
}  // namespace morvane::tools
