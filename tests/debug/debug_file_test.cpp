// The log file: its name, mode, truncation, the start-up lines and the exact
// form of every record in it.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/log.h"
#include "debug/debug_test_support.h"
#include "debug/shown_text.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-trace.h"
#include "support/output_capture.h"

namespace morvane::debug::testing {
namespace {

// One parsed log record: each field holds the text of one capture group of kRecord, in the order
// the record lays them out.
struct Record {
    std::string function;
    std::string level;
    std::string time;
    std::string process;
    std::string thread;
    std::string file;
    std::string line;
    std::string message;
};

// Splits the log into records; fails the test on any text that is not one.
std::vector<Record> parse_records(const std::string &log) {
    // One whole record is a header line, "function() [level: …, time: …, process: …, thread: …,
    // location: file:line]", then a line opened by three spaces that holds the message. The level
    // must be one of the listed names or UNKNOWN, so any other level text fails parsing. The
    // location group is greedy, so the last ":digits" before "]" becomes the line and a file name
    // that contains colons still parses.
    static const std::regex kRecord(
        R"(([A-Za-z_][A-Za-z_0-9]*)\(\) \[level: (ALL|FINEST|FINER|FINE|INFO|WARNING|SEVERE|NONE|UNKNOWN), )"
        R"(time: (\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}), process: (\d+), thread: (\d+), )"
        R"(location: ([^\n]+):(\d+)\]\n   ([^\n]*)\n)");
    std::vector<Record> records;
    auto begin = log.cbegin();
    std::smatch match;
    // Consumes the log from the front. match_continuous anchors each match at begin, so no stray
    // text between records is skipped. An empty log gives an empty vector.
    while (begin != log.cend()) {
        if (!std::regex_search(begin, log.cend(), match, kRecord,
                               std::regex_constants::match_continuous)) {
            // Reports the unparsed rest and stops, so malformed text fails the test instead of
            // looping; the records parsed before it are still returned.
            ADD_FAILURE() << "not a record: " << std::string(begin, log.cend());
            break;
        }
        records.push_back(
            {match[1], match[2], match[3], match[4], match[5], match[6], match[7], match[8]});
        // match[0].second is where the matched record ends, which is where the next one must
        // begin.
        begin = match[0].second;
    }
    return records;
}

// The running test binary's path, read through the /proc/self/exe link. On failure the error_code
// is set and the string is empty, so the fingerprint comparison then fails rather than the test
// crashing.
std::string program_path() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

class DebugFileTest : public ::testing::Test {
  protected:
    // Each test starts from a cleared debug environment, with debugging on and the log folder set
    // to its own fresh temporary folder. Tests that need a level or a file name set it after this
    // and before morvane_debug_init.
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        clear_debug_environment();
        ::setenv("MORVANE_DEBUG", "1", 1);
        ::setenv("MORVANE_DEBUG_LOCATION", folder_.path().c_str(), 1);
    }
    // Stops the module after every test, so the next test's morvane_debug_init starts from
    // scratch.
    void TearDown() override { morvane_debug_destroy(); }

    // The default log name is built from the program name given to init and this process id. For
    // pid 4242 it is "morvane-debug-ordavis-4242.log".
    std::string log_path() const {
        return folder_.file("morvane-debug-ordavis-" + pid_text() + ".log");
    }

    TempFolder folder_;
};

// Start-up writes two INFO records before any caller's record. With the level variable cleared,
// the FINEST record also passes.
TEST_F(DebugFileTest, StartWritesKernelLineThenFingerprint) {
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "%s", "finest record");
    // __LINE__ - 1 is the line of the MORVANE_LOG call above, which the record's location must
    // name.
    const int line = __LINE__ - 1;

    std::vector<Record> records = parse_records(read_file(log_path()));
    // Exactly three records: the kernel line, the fingerprint and the test's own record.
    ASSERT_EQ(records.size(), 3u);

    struct utsname name {};
    ASSERT_EQ(::uname(&name), 0);
    EXPECT_EQ(records[0].level, "INFO");
    // The expected text is built from uname's release and version fields, joined by " - ".
    EXPECT_EQ(records[0].message,
              std::string("Linux kernel version is ") + name.release + " - " + name.version);
    EXPECT_EQ(records[0].function, "morvane_debug_get_native_architecture");
    EXPECT_EQ(records[0].file, "src/debug/debug_fingerprint.cpp");

    EXPECT_EQ(records[1].level, "INFO");
    EXPECT_EQ(records[1].function, "morvane_debug_print_fingerprint");
    EXPECT_EQ(records[1].file, "src/debug/debug_fingerprint.cpp");
    // The expected architecture comes from the pointer size: 8 bytes gives "x64", anything else
    // "x32". The whole string is compared character for character.
    EXPECT_EQ(records[1].message,
              "Process starting, proccess name: '" + program_path() +
                  "', process architecture: " + (sizeof(void *) == 8 ? "x64" : "x32") +
                  ", os version: " + morvane_debug_get_operating_system() +
                  ", os architecture: " + name.machine);

    // MORVANE_LOG records the enclosing function, which is gtest's TestBody. The thread field is
    // the kernel thread id from gettid, not a std::thread id.
    EXPECT_EQ(records[2].function, "TestBody");
    EXPECT_EQ(records[2].level, "FINEST");
    EXPECT_EQ(records[2].process, pid_text());
    EXPECT_EQ(records[2].thread, std::to_string(::gettid()));
    EXPECT_EQ(records[2].file, __FILE__);
    EXPECT_EQ(records[2].line, std::to_string(line));
    EXPECT_EQ(records[2].message, "finest record");
}

// Lower-case "warning" is accepted. Of the levels 100 to 700, only 500, 600 and 700 pass, and the
// INFO start-up records are dropped too, which is why exactly three messages remain.
TEST_F(DebugFileTest, LevelWarningKeepsOnlyWarningAndAbove) {
    ::setenv("MORVANE_DEBUG_LEVEL", "warning", 1);
    morvane_debug_init("ordavis");
    for (int level : {100, 200, 300, 400, 500, 600, 700})
        MORVANE_LOG(static_cast<morvane_debug_level>(level), "at %d", level);

    std::vector<Record> records = parse_records(read_file(log_path()));
    std::vector<std::string> messages;
    for (const Record &record : records) messages.push_back(record.level + " " + record.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"WARNING at 500", "SEVERE at 600", "NONE at 700"}));
}

TEST_F(DebugFileTest, FileIsPrivateWhateverTheUmask) {
    // Under a zero umask any mode bits asked for at creation would survive, so 0600 here shows the
    // module sets the mode itself. The mask is restored right after init.
    mode_t old_mask = ::umask(0);
    morvane_debug_init("ordavis");
    ::umask(old_mask);
    struct stat info {};
    ASSERT_EQ(::stat(log_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The pre-existing file has content and mode 0644. Level SEVERE keeps the INFO start-up records
// out, so an empty file after init proves truncation, and the mode must come back as 0600.
TEST_F(DebugFileTest, ExistingFileIsTruncatedAndMadePrivate) {
    folder_.write("morvane-debug-ordavis-" + pid_text() + ".log", "old content\n");
    ASSERT_EQ(::chmod(log_path().c_str(), 0644), 0);
    ::setenv("MORVANE_DEBUG_LEVEL", "SEVERE", 1);
    morvane_debug_init("ordavis");
    EXPECT_EQ(read_file(log_path()), "");
    struct stat info {};
    ASSERT_EQ(::stat(log_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The log's path is a symbolic link to another file. Init must not write through it: the target
// keeps its text, the link stays, and the handler's data exists but reports not open.
TEST_F(DebugFileTest, SymbolicLinkIsNotFollowed) {
    folder_.write("victim", "keep me\n");
    std::filesystem::create_symlink(folder_.file("victim"), log_path());
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "must not land anywhere");
    EXPECT_EQ(read_file(folder_.file("victim")), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(log_path()));
    auto *data =
        static_cast<morvane_debug_file_handler_data *>(morvane_debug_file_handler.handlerData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->open, 0);
}

// A log folder that cannot take a file.
struct UnusableFolder {
    // Names the case; the instantiation also uses it as the test's name suffix.
    const char *kind;
    // Makes the folder's situation inside the test's folder; answers the
    // value of MORVANE_DEBUG_LOCATION.
    std::string (*prepare)(const TempFolder &folder);
    // What opening a file in it fails with: any one of these (0 ends the
    // list).
    int errors[2];
};

// "missing" has no parent folder, so opening fails with ENOENT. "regular_file" points at a plain
// file, so it fails with ENOTDIR.
const UnusableFolder kUnusableFolders[] = {
    {"missing", [](const TempFolder &folder) { return folder.file("missing/deeper"); }, {ENOENT}},
    {"regular_file",
     [](const TempFolder &folder) {
         folder.write("plain", "not a folder\n");
         return folder.file("plain");
     },
     {ENOTDIR}},
    // sysfs takes no new file from anyone, root included, where permission
    // bits on a folder of our own would not stop root. A container mounts it
    // read-only, and then that is the reason.
    {"unwritable", [](const TempFolder &) { return std::string("/sys"); }, {EACCES, EROFS}},
};

// Lets gtest show a case by its kind instead of dumping the struct's bytes.
void PrintTo(const UnusableFolder &folder, std::ostream *out) {
    *out << folder.kind;
}

// Inherits DebugFileTest's SetUp; the location set inside the test replaces the temporary folder.
class UnusableFolderTest : public DebugFileTest,
                           public ::testing::WithParamInterface<UnusableFolder> {};

// The program goes on without log or trace, and the standard error says
// once a start, for each file, which whole path could not be opened and why.
TEST_P(UnusableFolderTest, WritesNothingAndSaysWhyOnce) {
    const UnusableFolder &folder = GetParam();
    const std::string location = folder.prepare(folder_);
    // Only the /sys case can be skipped, and only where no such folder exists.
    if (location == "/sys" && !std::filesystem::is_directory(location))
        GTEST_SKIP() << "this system has no /sys to stand for an unwritable folder";
    // The snapshot is taken after prepare, so files made by prepare itself do not count as written
    // by the module.
    const std::vector<std::string> before = folder_.entries();
    ::setenv("MORVANE_DEBUG_LOCATION", location.c_str(), 1);

    // Captures the standard error from before init until finish, so every message from start,
    // logging, trace and stop is seen.
    morvane::testing::OutputCapture captured(STDERR_FILENO);
    morvane_debug_init("ordavis");
    // Two records, two trace headers and a trace write give repeated chances to complain; the
    // expected text still holds each complaint once.
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "first record");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "second record");
    morvane_debug_write_trace_header();
    morvane_debug_write_trace_header();
    const uint8_t chunk[2] = {1, 2};
    morvane_debug_write_trace(chunk, sizeof chunk, MORVANE_TRACE_DIRECTION_WRITE);
    morvane_debug_destroy();
    const std::string said = captured.finish();

    const std::string log = location + "/morvane-debug-ordavis-" + pid_text() + ".log";
    const std::string trace = location + "/morvane-trace-ordavis-" + pid_text() + ".pcap";
    std::vector<std::string> expected;
    // The error list ends at the first 0. For {ENOENT} the second element is zero-initialised,
    // giving one alternative; {EACCES, EROFS} gives two.
    for (int error : folder.errors) {
        if (error == 0)
            break;
        const std::string reason = std::strerror(error);
        expected.push_back("morvane: no debug log is written: cannot open " + shown(log) + ": " +
                           reason + "\nmorvane: no packet trace is written: cannot open " +
                           shown(trace) + ": " + reason + "\n");
    }
    // The captured text must equal one whole alternative, with the log line first and the trace
    // line second.
    EXPECT_THAT(expected, ::testing::Contains(said));
    EXPECT_EQ(folder_.entries(), before);
    EXPECT_FALSE(std::filesystem::exists(log));
}

// Gives the instances the names missing, regular_file and unwritable.
INSTANTIATE_TEST_SUITE_P(Folders, UnusableFolderTest, ::testing::ValuesIn(kUnusableFolders),
                         [](const ::testing::TestParamInfo<UnusableFolder> &info) {
                             return std::string(info.param.kind);
                         });

// MORVANE_DEBUG_FILE names a file inside MORVANE_DEBUG_LOCATION. A whole
// path writes no log, and the standard error says why, once.
TEST_F(DebugFileTest, WholePathAsFileNameWritesNoLogAndSaysWhy) {
    // The whole path points inside the log folder itself, yet it is still refused: being a path is
    // what counts, not where it leads.
    const std::string whole = folder_.file("whole.log");
    ::setenv("MORVANE_DEBUG_FILE", whole.c_str(), 1);
    morvane::testing::OutputCapture captured(STDERR_FILENO);
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "first record");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "second record");
    morvane_debug_destroy();
    const std::string said = captured.finish();
    EXPECT_EQ(said, "morvane: no debug log is written: MORVANE_DEBUG_FILE (" + shown(whole) +
                        ") must be a file name inside the folder MORVANE_DEBUG_LOCATION (" +
                        shown(folder_.path()) + "), not a path\n");
    // Nothing was written, neither at the whole path nor under the default name.
    EXPECT_TRUE(folder_.entries().empty());
}

// "${pid}" in the file name becomes the process id. The file is made with no message on the
// standard error, and only it is made, not the default name as well.
TEST_F(DebugFileTest, FileNameLandsInTheFolderSilently) {
    ::setenv("MORVANE_DEBUG_FILE", "mine-${pid}.log", 1);
    morvane::testing::OutputCapture captured(STDERR_FILENO);
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "a record");
    morvane_debug_destroy();
    EXPECT_EQ(captured.finish(), "");
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"mine-" + pid_text() + ".log"});
    EXPECT_NE(read_file(folder_.file("mine-" + pid_text() + ".log")).find("a record"),
              std::string::npos);
}

// With level SEVERE only this record is written, so the file's size is the formatter's cap of 8191
// characters.
TEST_F(DebugFileTest, LongRecordLandsCut) {
    ::setenv("MORVANE_DEBUG_LEVEL", "SEVERE", 1);
    morvane_debug_init("ordavis");
    std::string long_text(9000, 'z');
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", long_text.c_str());
    morvane_debug_destroy();
    EXPECT_EQ(read_file(log_path()).size(), 8191u);
}

// The second start uses level NONE, which drops its SEVERE record and the start-up lines, so an
// empty file shows the first run's text was truncated.
TEST_F(DebugFileTest, SeparateStartsTruncateTheFile) {
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "first run");
    morvane_debug_destroy();
    ::setenv("MORVANE_DEBUG_LEVEL", "NONE", 1);
    morvane_debug_init("ordavis");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "second run");
    EXPECT_EQ(read_file(log_path()), "");
}

// Records written inside the library's lambdas name the library function
// they belong to, never "operator()".
TEST_F(DebugFileTest, EveryRecordNamesItsLibraryFunction) {
    ::setenv("MORVANE_DEBUG_LEVEL", "ALL", 1);
    // Level ALL logs every record that the device start and stop write into the log.
    morvane_init();
    morvane_destroy();
    const std::string log = read_file(log_path());
    // No header anywhere in the log names "operator()".
    EXPECT_EQ(log.find("operator()"), std::string::npos);
    bool found = false;
    for (const Record &record : parse_records(log)) {
        if (record.message == "Attempting to initialize driver 'REAL'.") {
            EXPECT_EQ(record.function, "morvane_init");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace morvane::debug::testing
