// The modes of hidapi_side_by_side's command line: --runs given on the
// command line wins over the default of --short, wherever it stands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace morvane::bench {
namespace {

struct RunsCase {
    std::vector<std::string> words;
    int searches;
};

TEST(CommandLine, RunsGivenWinsOverTheShortModeInEitherOrder) {
    const RunsCase cases[] = {
        {{}, 5},
        {{"--short"}, 1},
        {{"--runs", "2"}, 2},
        {{"--short", "--runs", "2"}, 2},
        {{"--runs", "2", "--short"}, 2},
    };
    for (const RunsCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        std::vector<std::string> words{"hidapi_side_by_side"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char *> argv;
        for (std::string &word : words) argv.push_back(word.data());
        Options options;
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), options),
                  std::nullopt);
        EXPECT_EQ(options.settings.searches, c.searches);
    }
}

}  // namespace
}  // namespace morvane::bench
