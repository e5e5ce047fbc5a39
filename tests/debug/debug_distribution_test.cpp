// Key/value release files and the distribution text of the fingerprint.
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "debug/debug_distribution.h"
#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-list.h"

namespace morvane::debug::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Fills a fresh list from the file, copies each key and value into a vector in list order, then
// frees the list. The reader's return value lands in *result: 1 for a file that was read, 0 for a
// missing one.
Pairs read_pairs(const std::string &path, int *result) {
    morvane_list *list = morvane_create_list();
    *result = read_key_value_pair_file(path.c_str(), list);
    Pairs pairs;
    for (morvane_list_item *item = list->first; item != nullptr; item = item->next) {
        auto *pair = static_cast<key_value_pair *>(item->ptr);
        pairs.emplace_back(pair->key, pair->value);
    }
    free_keypair_list(list);
    return pairs;
}

// One table row: the test's name, the text written to the file, and the pairs expected from it in
// file order.
struct KeyValueCase {
    const char *name;
    const char *content;
    Pairs pairs;
};

// Lets GoogleTest print a case by its name rather than as raw bytes.
void PrintTo(const KeyValueCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyValueFileTest : public ::testing::TestWithParam<KeyValueCase> {};

// Each case writes its text to a file named release in a fresh temporary folder.
TEST_P(KeyValueFileTest, ReadsPairs) {
    TempFolder folder;
    folder.write("release", GetParam().content);
    int result = 0;
    EXPECT_EQ(read_pairs(folder.file("release"), &result), GetParam().pairs);
    EXPECT_EQ(result, 1);
}

// A value that opens with a quote ends at the next quote, and anything after it is dropped;
// without a closing quote it runs to the end of the line. A quote later in an unquoted value is
// kept. Lines with no equals sign are skipped, the key ends at the first one, and a trailing
// carriage return is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueFileTest,
    ::testing::ValuesIn(std::vector<KeyValueCase>{
        {"Plain", "A=1\nB=two words\n", {{"A", "1"}, {"B", "two words"}}},
        {"Quoted", "NAME=\"Some OS\"\n", {{"NAME", "Some OS"}}},
        {"TextAfterClosingQuoteDropped", "N=\"in\" out\n", {{"N", "in"}}},
        {"UnclosedQuoteTakesRest", "N=\"no end here\n", {{"N", "no end here"}}},
        {"QuoteInsideValueKept", "N=a\"b\"\n", {{"N", "a\"b\""}}},
        {"LastLineWithoutLineEnd", "A=1\nB=\"last\"", {{"A", "1"}, {"B", "last"}}},
        {"LineWithoutEqualsSkipped", "# comment\n\nA=1\n", {{"A", "1"}}},
        {"KeyEndsAtFirstEquals", "A=b=c\n", {{"A", "b=c"}}},
        {"EmptyValue", "A=\nB=\"\"\n", {{"A", ""}, {"B", ""}}},
        {"CarriageReturnDropped", "A=1\r\nB=\"x\"\r\n", {{"A", "1"}, {"B", "x"}}},
        {"Empty", "", {}},
    }),
    [](const ::testing::TestParamInfo<KeyValueCase> &info) {
        return std::string(info.param.name);
    });

// A 3000-character value keeps only its first 2045 characters. The rest of that line, including
// its "=X", yields no pair of its own, and B on the next line is still read normally.
TEST(KeyValueFileTest, OverlongLineIsCutAndItsRestSkipped) {
    TempFolder folder;
    folder.write("release", "A=" + std::string(3000, 'v') + "=X\nB=2\n");
    int result = 0;
    Pairs pairs = read_pairs(folder.file("release"), &result);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, "A");
    EXPECT_EQ(pairs[0].second, std::string(2045, 'v'));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("B"), std::string("2")));
}

// result starts at 1 so that the 0 seen afterwards shows the reader wrote it.
TEST(KeyValueFileTest, MissingFileGivesZero) {
    TempFolder folder;
    int result = 1;
    EXPECT_TRUE(read_pairs(folder.file("absent"), &result).empty());
    EXPECT_EQ(result, 0);
}

// --- distribution text -------------------------------------------------------

struct DistributionCase {
    // Each file field holds that file's text, or null to leave the file absent; expected is the
    // text distribution_from must give.
    const char *name;
    const char *os_release;  // null: file absent
    const char *usr_os_release;
    const char *lsb_release;
    const char *redhat_release;
    const char *expected;
};

void PrintTo(const DistributionCase &c, std::ostream *out) {
    *out << c.name;
}

class DistributionTest : public ::testing::TestWithParam<DistributionCase> {};

// Only files with text are written, but all four paths are passed, so a file that is absent is met
// by path.
TEST_P(DistributionTest, PicksText) {
    const DistributionCase &c = GetParam();
    TempFolder folder;
    const std::pair<const char *, const char *> files[] = {{"os-release", c.os_release},
                                                           {"usr-os-release", c.usr_os_release},
                                                           {"lsb-release", c.lsb_release},
                                                           {"redhat-release", c.redhat_release}};
    for (const auto &[name, content] : files)
        if (content != nullptr)
            folder.write(name, content);
    const std::string os = folder.file("os-release"), usr = folder.file("usr-os-release"),
                      lsb = folder.file("lsb-release"), redhat = folder.file("redhat-release");
    // The key/value files are tried in this order: os-release, then usr-os-release, then
    // lsb-release; redhat-release is passed on its own.
    const char *key_value_files[] = {os.c_str(), usr.c_str(), lsb.c_str()};
    EXPECT_EQ(distribution_from(key_value_files, redhat.c_str()), c.expected);
}

// The first file, in order, that has PRETTY_NAME or DISTRIB_DESCRIPTION gives the text, and within
// it the first line with either key wins. Otherwise the first line of redhat-release is used; an
// empty first line, or no file at all, gives "Linux (Unknown)".
INSTANTIATE_TEST_SUITE_P(
    Table, DistributionTest,
    ::testing::ValuesIn(std::vector<DistributionCase>{
        {"OsReleaseQuoted", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         nullptr, nullptr, nullptr, "Debian GNU/Linux 12 (bookworm)"},
        {"OsReleaseLastLineWithoutLineEnd", "ID=arch\nPRETTY_NAME=\"Arch Linux\"", nullptr, nullptr,
         nullptr, "Arch Linux"},
        {"OsReleaseUnquoted", "PRETTY_NAME=Plain OS 1\n", nullptr, nullptr, nullptr, "Plain OS 1"},
        {"OsReleaseUnclosedQuote", "PRETTY_NAME=\"Fedora 39\n", nullptr, nullptr, nullptr,
         "Fedora 39"},
        {"FirstMatchingLineWins", "PRETTY_NAME=\"one\"\nPRETTY_NAME=\"two\"\n", nullptr, nullptr,
         nullptr, "one"},
        {"UsrLibWhenEtcAbsent", nullptr, "PRETTY_NAME=\"From usr lib\"\n", nullptr, nullptr,
         "From usr lib"},
        {"EtcBeforeUsrLib", "PRETTY_NAME=\"etc\"\n", "PRETTY_NAME=\"usr\"\n", nullptr, nullptr,
         "etc"},
        {"LsbRelease", nullptr, nullptr,
         "DISTRIB_ID=Ubuntu\nDISTRIB_RELEASE=22.04\nDISTRIB_DESCRIPTION=\"Ubuntu 22.04.3 LTS\"\n",
         nullptr, "Ubuntu 22.04.3 LTS"},
        {"FileWithoutKeyPassesOn", "NAME=\"No pretty name\"\n", nullptr,
         "DISTRIB_DESCRIPTION=\"From lsb\"\n", nullptr, "From lsb"},
        {"EitherKeyInAnyFile", "DISTRIB_DESCRIPTION=\"desc first\"\nPRETTY_NAME=\"pretty\"\n",
         nullptr, nullptr, nullptr, "desc first"},
        {"RedhatFallback", nullptr, nullptr, nullptr,
         "CentOS Linux release 7.9.2009 (Core)\nsecond line\n",
         "CentOS Linux release 7.9.2009 (Core)"},
        {"RedhatAfterFilesWithoutKey", "ID=x\n", "ID=y\n", "DISTRIB_ID=z\n",
         "Red Hat Enterprise Linux release 9.3 (Plow)",
         "Red Hat Enterprise Linux release 9.3 (Plow)"},
        {"RedhatEmptyLine", nullptr, nullptr, nullptr, "\nlater\n", "Linux (Unknown)"},
        {"NothingAtAll", nullptr, nullptr, nullptr, nullptr, "Linux (Unknown)"},
    }),
    [](const ::testing::TestParamInfo<DistributionCase> &info) {
        return std::string(info.param.name);
    });

// Runs against the real system. The text is never empty, matches what
// morvane_debug_get_operating_system answers, and is released by the caller with free.
TEST(DistributionTest, RunningSystemHasText) {
    char *text = linux_get_distribution();
    ASSERT_NE(text, nullptr);
    EXPECT_STRNE(text, "");
    EXPECT_STREQ(morvane_debug_get_operating_system(), text);
    std::free(text);
}

}  // namespace
}  // namespace morvane::debug::testing
