// Outside text in the debug module's messages: a folder or file name from
// the environment, and the paths made of them, are shown escaped and cut
// (the rule itself is tested with the tools', tools/common/shown_text_test.cpp).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "debug/logged_files.h"
#include "debug/shown_text.h"

namespace morvane::debug::testing {
namespace {

using OutsideTextTest = LoggedFileTest;

// The standard error holds no byte of the outside text that a terminal
// would take as a command, and no overlong name.
TEST_P(OutsideTextTest, NamesFromTheEnvironmentAreShownEscapedAndCut) {
    const std::string escaped_folder = folder_.file("gone\x1b]0;owned\x07");
    const std::string long_folder = folder_.file(std::string(100, 'd'));
    const std::string escaped_whole_path = "/var/log/\x1b[2Jpad.log";
    const struct {
        const char *kind;
        std::string location;
        std::string file_name;
        std::string said;
    } cases[] = {
        {"an escape in the folder", escaped_folder, "named",
         not_written(shown(escaped_folder + "/named"), std::strerror(ENOENT))},
        {"a long folder", long_folder, "named",
         not_written(shown(long_folder + "/named"), std::strerror(ENOENT))},
        {"an escape in a whole path as the file name", escaped_folder, escaped_whole_path,
         std::string("morvane: no ") + GetParam().what + " is written: " + GetParam().variable +
             " (" + shown(escaped_whole_path) +
             ") must be a file name inside the folder MORVANE_DEBUG_LOCATION (" +
             shown(escaped_folder) + "), not a path\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ::setenv("MORVANE_DEBUG_LOCATION", c.location.c_str(), 1);
        ::setenv(GetParam().variable, c.file_name.c_str(), 1);

        const std::string said = start_and_end();

        EXPECT_EQ(said, c.said);
        EXPECT_EQ(said.find_first_of("\x1b\x07"), std::string::npos);
        EXPECT_EQ(said.find(std::string(100, 'd')), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(LoggedFiles, OutsideTextTest, ::testing::ValuesIn(kLoggedFiles),
                         logged_file_name);

}  // namespace
}  // namespace morvane::debug::testing
