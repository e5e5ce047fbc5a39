// Configuration of the debug module from the environment.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "debug/child_process.h"
#include "debug/debug_state.h"
#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug::testing {
namespace {

using Env = std::vector<std::pair<const char *, const char *>>;

// Swaps each "<pid>" in a regex pattern for this process's id. Searching again from the start is
// enough, since an id holds no "<pid>": "a-<pid>\\.log" becomes "a-1234\\.log" for process 1234.
std::string with_pid(std::string pattern) {
    const std::string marker = "<pid>";
    for (size_t at = pattern.find(marker); at != std::string::npos; at = pattern.find(marker))
        pattern.replace(at, marker.size(), pid_text());
    return pattern;
}

// Clears every debug variable and points MORVANE_DEBUG_LOCATION at a fresh folder, so any log file
// lands where it can be counted. TearDown stops the module so that the next test starts it anew.
class DebugEnvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
    }
    void TearDown() override { morvane_debug_destroy(); }

    // Sets each pair, overwriting any earlier value, so a case can replace the location SetUp
    // chose.
    static void apply(const Env &env) {
        for (const auto &[name, value] : env) ::setenv(name, value, 1);
    }

    TempFolder folder_;
};

// --- logging switch, level, handlers and log file name ---------------------

struct LogCase {
    // debug and level are read from the module's state, max_level from the logger after the hold
    // ends, and log_file is a regex for the single file expected in the folder.
    const char *name;
    Env env;
    bool debug;
    int level;
    int max_level;
    const char *log_file;  // pattern of the one file created; null: none
};

void PrintTo(const LogCase &c, std::ostream *out) {
    *out << c.name;
}

class DebugLogEnvTest : public DebugEnvTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(DebugLogEnvTest, ConfiguresModule) {
    const LogCase &c = GetParam();
    apply(c.env);
    morvane_debug_init("ordavis");
    {
        // The hold lives only in this block; max_level and the folder's files are checked after it
        // is released.
        ModuleHold hold;
        ASSERT_TRUE(hold.started());
        EXPECT_EQ(hold.debug_enabled(), c.debug);
        EXPECT_EQ(state().debugLevel, c.level);
    }
    EXPECT_EQ(morvane::log::max_level.load(), c.max_level);

    std::vector<std::string> files = folder_.entries();
    if (c.log_file == nullptr) {
        EXPECT_TRUE(files.empty()) << "unexpected file " << files.front();
    } else {
        // Exactly one file is expected, and its name must match the case's pattern with the
        // process id filled in.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0], std::regex(with_pid(c.log_file)))) << files[0];
    }
}

// Regex of the default log name, with the dot escaped.
constexpr const char *kDefaultLog = "morvane-debug-ordavis-<pid>\\.log";

// The switch takes only exact words, so "True" and "1 " leave debugging off, and an off switch
// ignores the level and file settings.
std::vector<LogCase> log_cases() {
    std::vector<LogCase> cases = {
        {"Unset", {}, false, 700, 700, nullptr},
        {"Off", {{"MORVANE_DEBUG", "off"}}, false, 700, 700, nullptr},
        {"Empty", {{"MORVANE_DEBUG", ""}}, false, 700, 700, nullptr},
        {"Zero", {{"MORVANE_DEBUG", "0"}}, false, 700, 700, nullptr},
        {"MixedCaseTrue", {{"MORVANE_DEBUG", "True"}}, false, 700, 700, nullptr},
        {"TrailingSpace", {{"MORVANE_DEBUG", "1 "}}, false, 700, 700, nullptr},
        {"OffIgnoresLevelAndFile",
         {{"MORVANE_DEBUG", "no"}, {"MORVANE_DEBUG_LEVEL", "info"}, {"MORVANE_DEBUG_FILE", "x"}},
         false,
         700,
         700,
         nullptr},
    };
    for (const char *on : {"1", "true", "TRUE", "yes", "YES", "on", "ON"}) {
        cases.push_back({on, {{"MORVANE_DEBUG", on}}, true, 0, 0, kDefaultLog});
    }
    // Level words count only in all lower or all upper case; mixed case, an unknown word or an
    // empty one give level 0, as "all" does.
    const std::pair<const char *, int> levels[] = {
        {"all", 0},       {"ALL", 0},       {"finest", 100}, {"FINEST", 100}, {"finer", 200},
        {"FINER", 200},   {"fine", 300},    {"FINE", 300},   {"info", 400},   {"INFO", 400},
        {"warning", 500}, {"WARNING", 500}, {"severe", 600}, {"SEVERE", 600}, {"none", 700},
        {"NONE", 700},    {"Warning", 0},   {"wArNiNg", 0},  {"verbose", 0},  {"", 0}};
    for (const auto &[text, level] : levels) {
        cases.push_back({"Level",
                         {{"MORVANE_DEBUG", "1"}, {"MORVANE_DEBUG_LEVEL", text}},
                         true,
                         level,
                         level,
                         kDefaultLog});
    }
    // With empty, "file", "console,file" or "logfile", a log file is made and max_level follows
    // the level. With "syslog", "FILE", "none" or "fil", no file is made and max_level stays 700.
    const std::pair<const char *, bool> handlers[] = {
        {"", true},        {"file", true},  {"console,file", true}, {"logfile", true},
        {"syslog", false}, {"FILE", false}, {"none", false},        {"fil", false}};
    for (const auto &[text, file] : handlers) {
        cases.push_back({"Handlers",
                         {{"MORVANE_DEBUG", "1"}, {"MORVANE_DEBUG_HANDLERS", text}},
                         true,
                         0,
                         file ? 0 : 700,
                         file ? kDefaultLog : nullptr});
    }
    // Only the first ${pid}, ${label} and ${random} are each replaced, ${random} by nine digits;
    // tokens in another case are left as they are.
    const std::pair<const char *, const char *> names[] = {
        {"plain.log", "plain\\.log"},
        {"${pid}.log", "<pid>\\.log"},
        {"${pid}-${pid}.log", "<pid>-\\$\\{pid\\}\\.log"},
        {"${label}-${label}.log", "ordavis-\\$\\{label\\}\\.log"},
        {"r-${random}.log", "r-[0-9]{9}\\.log"},
        {"run-${pid}-${label}-${random}-${random}.txt",
         "run-<pid>-ordavis-[0-9]{9}-\\$\\{random\\}\\.txt"},
        {"${PID}-${Label}.log", "\\$\\{PID\\}-\\$\\{Label\\}\\.log"},
    };
    for (const auto &[text, pattern] : names) {
        cases.push_back(
            {"File", {{"MORVANE_DEBUG", "1"}, {"MORVANE_DEBUG_FILE", text}}, true, 0, 0, pattern});
    }
    // The level is kept in state, but max_level stays 700 without a file handler.
    cases.push_back({"LevelWithoutHandler",
                     {{"MORVANE_DEBUG", "1"},
                      {"MORVANE_DEBUG_LEVEL", "info"},
                      {"MORVANE_DEBUG_HANDLERS", "console"}},
                     true,
                     400,
                     700,
                     nullptr});
    return cases;
}

// Several rows share one name (Level, Handlers, File), so the index keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(Table, DebugLogEnvTest, ::testing::ValuesIn(log_cases()),
                         [](const ::testing::TestParamInfo<LogCase> &info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// --- tracing switch and trace file name ------------------------------------

struct TraceCase {
    const char *name;
    Env env;
    bool trace;
    // trace_file is a regex for the trace name, or null when no name may be kept.
    const char *trace_file;  // pattern of the name; null: no name kept
};

void PrintTo(const TraceCase &c, std::ostream *out) {
    *out << c.name;
}

class DebugTraceEnvTest : public DebugEnvTest, public ::testing::WithParamInterface<TraceCase> {};

// The trace path is the debug folder, a slash and the name. Start-up makes the trace lock but
// opens no trace file, so the handle is null.
TEST_P(DebugTraceEnvTest, DecidesTracing) {
    const TraceCase &c = GetParam();
    apply(c.env);
    morvane_debug_init("ordavis");
    ModuleHold hold;
    EXPECT_EQ(hold.trace_enabled(), c.trace);
    if (c.trace_file == nullptr) {
        EXPECT_EQ(hold.trace_file_name(), nullptr);
        EXPECT_EQ(hold.trace_file_path(), "");
    } else {
        ASSERT_NE(hold.trace_file_name(), nullptr);
        std::string name = hold.trace_file_name();
        EXPECT_TRUE(std::regex_match(name, std::regex(with_pid(c.trace_file)))) << name;
        ASSERT_NE(hold.debug_folder(), nullptr);
        EXPECT_EQ(hold.debug_folder(), folder_.path());
        EXPECT_EQ(hold.trace_file_path(), folder_.path() + "/" + name);
    }
    EXPECT_NE(hold.trace_lock(), nullptr);
    EXPECT_EQ(hold.trace_handle(), nullptr);
}

constexpr const char *kDefaultTrace = "morvane-trace-ordavis-<pid>\\.pcap";

// MORVANE_TRACE, when set, decides tracing by itself: an unknown word means off even with
// debugging on, and ON works with debugging off. When it is unset, tracing follows MORVANE_DEBUG.
// A trace file name is ignored while tracing is off.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugTraceEnvTest,
    ::testing::ValuesIn(std::vector<TraceCase>{
        {"BothUnset", {}, false, nullptr},
        {"FollowsDebug", {{"MORVANE_DEBUG", "1"}}, true, kDefaultTrace},
        {"OffWithDebugOn", {{"MORVANE_DEBUG", "1"}, {"MORVANE_TRACE", "off"}}, false, nullptr},
        {"UnknownWordIsOff",
         {{"MORVANE_DEBUG", "yes"}, {"MORVANE_TRACE", "enabled"}},
         false,
         nullptr},
        {"OnWithDebugOff", {{"MORVANE_TRACE", "ON"}}, true, kDefaultTrace},
        {"OnWithDebugWordOff",
         {{"MORVANE_DEBUG", "off"}, {"MORVANE_TRACE", "true"}},
         true,
         kDefaultTrace},
        {"FileIgnoredWhenOff", {{"MORVANE_TRACE_FILE", "t.pcap"}}, false, nullptr},
        {"FileWithTokens",
         {{"MORVANE_TRACE", "1"}, {"MORVANE_TRACE_FILE", "t-${random}-${pid}-${random}.pcap"}},
         true,
         "t-[0-9]{9}-<pid>-\\$\\{random\\}\\.pcap"},
    }),
    [](const ::testing::TestParamInfo<TraceCase> &info) { return std::string(info.param.name); });

// --- folder of the log and trace files -------------------------------------

struct FolderCase {
    const char *name;
    Env env;
    const char *folder;  // null: no folder read
};

void PrintTo(const FolderCase &c, std::ostream *out) {
    *out << c.name;
}

class DebugFolderEnvTest : public DebugEnvTest, public ::testing::WithParamInterface<FolderCase> {};

// Drops the location SetUp gave, and sets the handlers to none, so these made-up folders are read
// but never written to.
TEST_P(DebugFolderEnvTest, PicksFolder) {
    const FolderCase &c = GetParam();
    ::unsetenv("MORVANE_DEBUG_LOCATION");
    // No handler: these folders are never written to.
    ::setenv("MORVANE_DEBUG_HANDLERS", "none", 1);
    apply(c.env);
    morvane_debug_init("ordavis");
    ModuleHold hold;
    if (c.folder == nullptr) {
        EXPECT_EQ(hold.debug_folder(), nullptr);
    } else {
        ASSERT_NE(hold.debug_folder(), nullptr);
        EXPECT_STREQ(hold.debug_folder(), c.folder);
    }
}

// The folder comes from MORVANE_DEBUG_LOCATION, then TMPDIR, TEMP, TMP, and finally "/tmp/"; an
// empty value counts as unset. No folder is read unless debugging or tracing is on.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugFolderEnvTest,
    ::testing::ValuesIn(std::vector<FolderCase>{
        {"Location",
         {{"MORVANE_DEBUG", "1"}, {"MORVANE_DEBUG_LOCATION", "/x/loc"}, {"TMPDIR", "/x/tmpdir"}},
         "/x/loc"},
        {"Tmpdir",
         {{"MORVANE_DEBUG", "1"}, {"TMPDIR", "/x/tmpdir"}, {"TEMP", "/x/temp"}, {"TMP", "/x/tmp"}},
         "/x/tmpdir"},
        {"Temp", {{"MORVANE_DEBUG", "1"}, {"TEMP", "/x/temp"}, {"TMP", "/x/tmp"}}, "/x/temp"},
        {"Tmp", {{"MORVANE_DEBUG", "1"}, {"TMP", "/x/tmp"}}, "/x/tmp"},
        {"Fallback", {{"MORVANE_DEBUG", "1"}}, "/tmp/"},
        {"EmptyCountsAsUnset",
         {{"MORVANE_DEBUG", "1"}, {"MORVANE_DEBUG_LOCATION", ""}, {"TMPDIR", "/x/tmpdir"}},
         "/x/tmpdir"},
        {"TraceOnly", {{"MORVANE_TRACE", "1"}, {"MORVANE_DEBUG_LOCATION", "/x/loc"}}, "/x/loc"},
        {"NeitherOn", {{"MORVANE_DEBUG_LOCATION", "/x/loc"}}, nullptr},
    }),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// --- tokens -----------------------------------------------------------------

TEST(DebugTokenTest, ReplaceTokenReplacesFirstOccurrenceOnly) {
    // Only the first token is replaced. The result is assigned back to text and freed, since the
    // call can hand back a new string in place of the one passed.
    char *text = strdup("a-${x}-b-${x}");
    text = replace_token(text, "${x}", "12");
    EXPECT_STREQ(text, "a-12-b-${x}");
    std::free(text);
}

// Without the token, the very pointer passed in comes back, with its text unchanged.
TEST(DebugTokenTest, ReplaceTokenKeepsTextWithoutToken) {
    char *text = strdup("plain");
    char *same = replace_token(text, "${x}", "12");
    EXPECT_EQ(same, text);
    EXPECT_STREQ(same, "plain");
    std::free(same);
}

// Two runs at once with "${random}" in the log's name must not share one
// file: each process draws its own digits, whatever state of the C
// library's generator it started with (here, both children that of this
// process).
TEST(DebugTokenTest, RandomDigitsDifferBetweenProcesses) {
    // Each child clears the environment, starts the module and writes the expanded name to its
    // standard error, which run_in_child collects; it answers 0 only if the name was made and
    // written.
    const auto expanded = [] {
        clear_debug_environment();
        morvane_debug_init("lbl");
        char *name = morvane_debug_file_sub(strdup("r-${random}.log"));
        const int status = name != nullptr && std::fputs(name, stderr) >= 0 ? 0 : 1;
        std::free(name);
        morvane_debug_destroy();
        return status;
    };
    const ChildEnd first = run_in_child(expanded);
    const ChildEnd second = run_in_child(expanded);
    ASSERT_TRUE(exited_with_success(first)) << describe(first);
    ASSERT_TRUE(exited_with_success(second)) << describe(second);

    EXPECT_TRUE(std::regex_match(first.said, std::regex("r-[0-9]{9}\\.log"))) << first.said;
    EXPECT_TRUE(std::regex_match(second.said, std::regex("r-[0-9]{9}\\.log"))) << second.said;
    // Both children start from this process's generator state, so equal names would mean the
    // digits are not drawn per process.
    EXPECT_NE(first.said, second.said);
}

// The second start, made after a destroy, reads the changed environment and the new label. The
// debug file name is kept, built from "remote", even though handlers of none make no file.
TEST(DebugTokenTest, StartAgainReadsEnvironmentAgain) {
    clear_debug_environment();
    morvane_debug_init("ordavis");
    EXPECT_EQ(morvane::log::max_level.load(), 700);
    morvane_debug_destroy();

    ::setenv("MORVANE_DEBUG", "1", 1);
    ::setenv("MORVANE_DEBUG_HANDLERS", "none", 1);
    ::setenv("MORVANE_DEBUG_LEVEL", "fine", 1);
    morvane_debug_init("remote");
    {
        ModuleHold hold;
        EXPECT_TRUE(hold.debug_enabled());
        EXPECT_EQ(state().debugLevel, 300);
        ASSERT_NE(hold.debug_file_name(), nullptr);
        EXPECT_EQ(std::string(hold.debug_file_name()),
                  "morvane-debug-remote-" + pid_text() + ".log");
    }
    morvane_debug_destroy();
}

// A start while already started is ignored: the label and the debug switch stay as the first start
// set them. A single destroy then stops the module.
TEST(DebugTokenTest, SecondStartWhileStartedKeepsFirstSettings) {
    clear_debug_environment();
    morvane_debug_init("ordavis");
    ::setenv("MORVANE_DEBUG", "1", 1);
    morvane_debug_init("other");
    {
        ModuleHold hold;
        EXPECT_FALSE(hold.debug_enabled());
        EXPECT_STREQ(state().label, "ordavis");
    }
    morvane_debug_destroy();
    ModuleHold hold;
    EXPECT_FALSE(hold.started());
}

}  // namespace
}  // namespace morvane::debug::testing
