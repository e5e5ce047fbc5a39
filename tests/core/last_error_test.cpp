/*
 * Checks the last-error text and the version queries. An error message stays until the next report
 * replaces it. Long text is cut at 1022 characters. The public and internal getters return the
 * same buffer. A new message may be formatted from the buffer it replaces. The version tests fix
 * the version string, its three numbers, and the shape of the build date.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace {

// This holds only while no earlier test in the same process has reported an error, since the text
// persists between calls.
TEST(LastError, IsEmptyBeforeAnyFailure) {
    EXPECT_STREQ(morvane_get_last_error(), "");
}

TEST(LastError, LongTextIsCutAt1022Characters) {
    const std::string text(2000, 'x');
    // Passing the text through "%s" keeps any characters in it from being read as format
    // directives.
    morvane_report_error_internal("%s", text.c_str());
    EXPECT_EQ(std::string(morvane_get_last_error()), text.substr(0, 1022));
}

TEST(LastError, LaterFailureOverwrites) {
    morvane_report_error_internal("first %d", 1);
    morvane_report_error_internal("second");
    EXPECT_STREQ(morvane_get_last_error(), "second");
    EXPECT_EQ(morvane_get_last_error(), morvane_get_last_error_internal());
}

TEST(LastError, ANewTextMayQuoteThePreviousOne) {
    morvane_report_error_internal("inner");
    // The argument points into the buffer being rewritten; the expected result shows the old text
    // is read before it is overwritten.
    morvane_report_error_internal("outer: %s", morvane_get_last_error());
    EXPECT_STREQ(morvane_get_last_error(), "outer: inner");
}

TEST(Version, TextAndNumbers) {
    EXPECT_STREQ(morvane_get_ordavis_version(), "2.3.87");
    EXPECT_EQ(morvane_get_ordavis_version_major(), 2u);
    EXPECT_EQ(morvane_get_ordavis_version_minor(), 3u);
    EXPECT_EQ(morvane_get_ordavis_version_release(), 87u);
}

TEST(Version, BuildDateForm) {
    // Date, time and a numeric UTC offset such as +0100.
    const std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}[+-]\d{4})");
    EXPECT_TRUE(std::regex_match(morvane_get_ordavis_build_date(), form))
        << morvane_get_ordavis_build_date();
}

}  // namespace
