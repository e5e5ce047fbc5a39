// The log's and the trace's names are file names inside the folder
// MORVANE_DEBUG_LOCATION: a name with a folder part in it would write
// elsewhere ("../" leaves the folder), so it writes nothing, and the
// standard error says why, once.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/logged_files.h"
#include "debug/shown_text.h"

namespace morvane::debug::testing {
namespace {

using FileNameTest = LoggedFileTest;

TEST_P(FileNameTest, NameWithAFolderPartWritesNothingAndSaysWhy) {
    // The folder of the files, beside one that a name could reach.
    const std::string location = folder_.file("location");
    ASSERT_EQ(::mkdir(location.c_str(), 0700), 0) << std::strerror(errno);
    ASSERT_EQ(::mkdir(folder_.file("out").c_str(), 0700), 0) << std::strerror(errno);
    ASSERT_EQ(::mkdir(folder_.file("location/sub").c_str(), 0700), 0) << std::strerror(errno);
    ::setenv("MORVANE_DEBUG_LOCATION", location.c_str(), 1);

    const std::string whole = folder_.file("out/whole");
    for (const std::string &name : {std::string("../out/escaped"), std::string("sub/named"),
                                    std::string("./named"), std::string("named/"), whole}) {
        SCOPED_TRACE(name);
        ::setenv(GetParam().variable, name.c_str(), 1);

        EXPECT_EQ(start_and_end(),
                  std::string("morvane: no ") + GetParam().what +
                      " is written: " + GetParam().variable + " (" + shown(name) +
                      ") must be a file name inside the folder MORVANE_DEBUG_LOCATION (" +
                      shown(location) + "), not a path\n");
        EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"location", "out"}));
        EXPECT_TRUE(morvane::testing::folder_entries(folder_.file("out")).empty());
        EXPECT_EQ(morvane::testing::folder_entries(location), std::vector<std::string>{"sub"});
        EXPECT_TRUE(morvane::testing::folder_entries(folder_.file("location/sub")).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(LoggedFiles, FileNameTest, ::testing::ValuesIn(kLoggedFiles),
                         logged_file_name);

}  // namespace
}  // namespace morvane::debug::testing
