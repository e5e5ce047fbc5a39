// Properties reader, application locator and command builder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "capture_launch.h"
#include "launch_command.h"
#include "port.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

const char *kKey = "morvane.kestrune.path";

// The key must start the line and be followed directly by '='. A leading space, a space before
// '=', a longer key or different case all fail. The value is taken raw, escapes kept, and is split
// only at the first '=' ("a=b"). An empty value counts only when a line end follows it. An empty
// file or a missing file gives no value.
TEST(Properties, ReadsTheFirstMatchingLineWithoutItsLineEnd) {
    struct Case {
        const char *content;
        const char *value;  // nullptr: none
    };
    const Case cases[] = {
        {"morvane.kestrune.path=file\\:/C\\:/Apps/kestrune.exe\r\n",
         "file\\:/C\\:/Apps/kestrune.exe"},
        {"morvane.kestrune.path=file\\:/C\\:/Apps/kestrune.exe\n",
         "file\\:/C\\:/Apps/kestrune.exe"},
        {"morvane.kestrune.path=file:/a.exe", "file:/a.exe"},
        {"x=1\r\nmorvane.kestrune.path=first\r\nmorvane.kestrune.path=second\r\n", "first"},
        {"no equals sign\r\nmorvane.kestrune.path=v\r\n", "v"},
        {"morvane.kestrune.path =v\r\n", nullptr},
        {" morvane.kestrune.path=v\r\n", nullptr},
        {"morvane.kestrune.paths=v\r\n", nullptr},
        {"Morvane.kestrune.path=v\r\n", nullptr},
        {"morvane.kestrune.path=\r\n", ""},  // a line end alone is a value
        {"morvane.kestrune.path=", nullptr},
        {"morvane.kestrune.path=a=b\r\n", "a=b"},
        {"", nullptr},
    };
    TempDir dir;
    for (const Case &c : cases) {
        write_file(dir / "k.properties", c.content);
        auto value = ReadPropertyValue(nullptr, dir / "k.properties", kKey);
        if (c.value == nullptr) {
            EXPECT_FALSE(value.has_value()) << c.content;
        } else {
            ASSERT_TRUE(value.has_value()) << c.content;
            EXPECT_EQ(*value, c.value) << c.content;
        }
    }
    EXPECT_FALSE(ReadPropertyValue(nullptr, dir / "missing", kKey).has_value());
}

TEST(Properties, AValueBecomesAnApplicationPath) {
    struct Case {
        const char *value;
        bool posix;
        const char *path;
    };
    const Case cases[] = {
        {"file\\:/C\\:/Apps/Kestrune/kestrune.exe", false, "C:\\Apps\\Kestrune\\kestrune.exe"},
        {"file\\:/C\\:/Apps/kestrune.exe -x more", false, "C:\\Apps\\kestrune.exe"},
        {"file:/C:/Apps/kestrune.exe", false, "C:\\Apps\\kestrune.exe"},
        {"file:/opt/kestrune/kestrune.exe", true, "/opt/kestrune/kestrune.exe"},
        {"file\\:/opt/x\\ y/k.exe.old", true, "/opt/x y/k.exe"},
        {"file:/opt/kestrune/kestrune", true, nullptr},
        {"file:/opt/kestrune/kestrune.EXE", true, nullptr},
        {"C:/Apps/kestrune.exe", false, nullptr},
        {"http:/x/kestrune.exe", true, nullptr},
        {"file:/", true, nullptr},
    };
    for (const Case &c : cases) {
        auto path = app_path_from_property(c.value, c.posix, c.posix ? '/' : '\\');
        if (c.path == nullptr) {
            EXPECT_FALSE(path.has_value()) << c.value;
        } else {
            ASSERT_TRUE(path.has_value()) << c.value;
            EXPECT_EQ(*path, c.path) << c.value;
        }
    }
}

// A present registry key decides alone: its value if it has one, otherwise nothing, even when a
// properties file exists. Only an absent key lets the properties file under APPDATA be used.
TEST(Locator, RegistryFirstThenThePropertiesFile) {
    TempDir dir;
    std::string app = dir / "apps/kestrune.exe";
    struct Case {
        port::RegistryKey key;
        std::optional<std::string> value;
        bool properties;
        std::optional<std::string> found;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {port::RegistryKey::kAbsent, none, true, app},
        {port::RegistryKey::kAbsent, none, false, none},
        {port::RegistryKey::kPresent, none, true, none},
        {port::RegistryKey::kPresent, none, false, none},
        {port::RegistryKey::kPresent, std::string("/reg/kestrune.exe"), true,
         std::string("/reg/kestrune.exe")},
        {port::RegistryKey::kPresent, std::string("/reg/kestrune.exe"), false,
         std::string("/reg/kestrune.exe")},
    };
    for (const Case &c : cases) {
        port::set_registry_for_tests(port::RegistryAnswer{c.key, c.value});
        // Separate directories keep the "without" directory from ever holding a properties file.
        std::string appdata = dir / (c.properties ? "with" : "without");
        if (c.properties) {
            use_properties_for(appdata, app);
        } else {
            setenv("APPDATA", appdata.c_str(), 1);
        }
        EXPECT_EQ(LocateCaptureApp(nullptr), c.found);
    }
    // Restores the default registry answer. With APPDATA unset as well, no application is found.
    port::set_registry_for_tests({});
    unsetenv("APPDATA");
    EXPECT_EQ(LocateCaptureApp(nullptr), none);
}

// argv always holds the six parts unquoted, and command_line quotes both paths. Shell characters
// such as "$(", ';', a backtick or an apostrophe raise no problem. A double quote is a problem
// only for the Windows form, while a newline or tab is a problem for both. A 4400-character path
// is too long for both.
TEST(CommandBuilder, QuotesThePathsAndKeepsArgumentsWhole) {
    struct Case {
        std::string app, capture;
        CommandProblem windows, posix;
    };
    const std::string capture = "/tmp/morvane-capture-1/MORVANE1";
    const Case cases[] = {
        {"/opt/x y/k.exe", capture, CommandProblem::kNone, CommandProblem::kNone},
        {"/opt/it's/k.exe", capture, CommandProblem::kNone, CommandProblem::kNone},
        {"/opt/$(touch pwned)/k.exe", capture, CommandProblem::kNone, CommandProblem::kNone},
        {"/opt/a;b/`id`/k.exe", capture, CommandProblem::kNone, CommandProblem::kNone},
        {"/opt/\xc3\xa9t\xc3\xa9/k.exe", capture, CommandProblem::kNone, CommandProblem::kNone},
        {"/opt/\"q\"/k.exe", capture, CommandProblem::kAppPath, CommandProblem::kNone},
        {"/opt/a\nb/k.exe", capture, CommandProblem::kAppPath, CommandProblem::kAppPath},
        {"/opt/k.exe", "/tmp/\"x", CommandProblem::kCapturePath, CommandProblem::kNone},
        {"/opt/k.exe", "/tmp/\tx", CommandProblem::kCapturePath, CommandProblem::kCapturePath},
        {"/opt/" + std::string(4400, 'a') + "/k.exe", capture, CommandProblem::kTooLong,
         CommandProblem::kTooLong},
    };
    for (const Case &c : cases) {
        LaunchCommand cmd = build_launch_command(c.app, c.capture, 0);
        EXPECT_EQ(cmd.windows_problem, c.windows) << c.app << " " << c.capture;
        EXPECT_EQ(cmd.posix_problem, c.posix) << c.app << " " << c.capture;
        EXPECT_EQ(cmd.argv,
                  (std::vector<std::string>{c.app, "-p", "-e", "CSVExporter", "-o", c.capture}));
        EXPECT_EQ(cmd.command_line, "\"" + c.app + "\" -p -e CSVExporter -o \"" + c.capture + "\"");
    }
}

// The app length makes command_line exactly kMaxCommandLine long, with fixed counting the two
// quotes around the app. That length is still accepted, and one character more is too long for
// Windows.
TEST(CommandBuilder, TheLongestCommandLineStillStarts) {
    const std::string capture = "/tmp/c";
    std::string fixed = "\"\" -p -e CSVExporter -o \"" + capture + "\"";
    std::string app(kMaxCommandLine - fixed.size(), 'a');
    EXPECT_EQ(build_launch_command(app, capture, 0).command_line.size(), kMaxCommandLine);
    EXPECT_EQ(build_launch_command(app, capture, 0).windows_problem, CommandProblem::kNone);
    EXPECT_EQ(build_launch_command(app + "a", capture, 0).windows_problem,
              CommandProblem::kTooLong);
}

// The ratio is written with two decimals, so 0.005 gives "0.01" and 4 gives "4.00". Zero, NaN and
// both infinities add no option. The second pass checks that a full stop is kept even under a
// locale whose decimal mark is a comma.
TEST(CommandBuilder, TheRatioHasTwoDecimalsAndAFullStop) {
    struct Case {
        double ratio;
        const char *text;  // nullptr: no option
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{0.333333, "0.33"}, {0.25, "0.25"},  {4, "4.00"},  {12, "12.00"},
                          {1.5, "1.50"},      {0.005, "0.01"}, {0, nullptr}, {nan, nullptr},
                          {inf, nullptr},     {-inf, nullptr}};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
                << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
            char buf[16];
            // This confirms the German locale really took effect before the ratio is checked under
            // it.
            std::snprintf(buf, sizeof buf, "%4.2f", 0.5);
            ASSERT_STREQ(buf, "0,50");  // the locale is in force
        }
        for (const Case &c : cases) {
            LaunchCommand cmd = build_launch_command("/a.exe", "/c", c.ratio);
            if (c.text == nullptr) {
                EXPECT_EQ(cmd.argv.size(), 6u) << c.ratio;
                EXPECT_EQ(cmd.command_line, "\"/a.exe\" -p -e CSVExporter -o \"/c\"");
            } else {
                ASSERT_EQ(cmd.argv.size(), 8u) << c.ratio;
                EXPECT_EQ(cmd.argv[6], "--aspect-ratio");
                EXPECT_EQ(cmd.argv[7], c.text);
                EXPECT_EQ(
                    cmd.command_line,
                    std::string("\"/a.exe\" -p -e CSVExporter -o \"/c\" --aspect-ratio ") + c.text);
            }
        }
    }
    // Puts the C locale back so later tests format numbers as usual.
    std::setlocale(LC_ALL, "C");
}

// Only "/X/..." with one letter X becomes "X:/...", keeping the letter's case. A digit, a longer
// first part, "/C" with no slash after it, and the empty string all come back unchanged.
TEST(ReadOnlyPath, OnlyTheDriveFormIsRewritten) {
    EXPECT_EQ(drive_path_from_display_text("/C/dir/file.pdf"), "C:/dir/file.pdf");
    EXPECT_EQ(drive_path_from_display_text("/d/f.pdf"), "d:/f.pdf");
    EXPECT_EQ(drive_path_from_display_text("/tmp/f.pdf"), "/tmp/f.pdf");
    EXPECT_EQ(drive_path_from_display_text("/1/f.pdf"), "/1/f.pdf");
    EXPECT_EQ(drive_path_from_display_text("/C"), "/C");
    EXPECT_EQ(drive_path_from_display_text(""), "");
}

}  // namespace
}  // namespace morvane::pdf::standin
