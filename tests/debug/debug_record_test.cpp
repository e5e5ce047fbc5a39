// Records: level names, message and record formatting, handler dispatch.
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "debug/debug_state.h"
#include "debug/debug_test_support.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug::testing {
namespace {

// --- level names -------------------------------------------------------------

struct LevelNameCase {
    int level;
    const char *name;
};

// Shows a case by its level number in test names and failure output.
void PrintTo(const LevelNameCase &c, std::ostream *out) {
    *out << c.level;
}

class DebugLevelNameTest : public ::testing::TestWithParam<LevelNameCase> {};

TEST_P(DebugLevelNameTest, NamesLevel) {
    EXPECT_STREQ(morvane_debug_get_level_name(GetParam().level), GetParam().name);
}

// Only the exact values 0, 100, …, 700 have names. 250 lies between two, -1 lies below 0 and 701
// lies above 700, so all three read "UNKNOWN".
INSTANTIATE_TEST_SUITE_P(Table, DebugLevelNameTest,
                         ::testing::Values(LevelNameCase{0, "ALL"}, LevelNameCase{100, "FINEST"},
                                           LevelNameCase{200, "FINER"}, LevelNameCase{300, "FINE"},
                                           LevelNameCase{400, "INFO"},
                                           LevelNameCase{500, "WARNING"},
                                           LevelNameCase{600, "SEVERE"}, LevelNameCase{700, "NONE"},
                                           LevelNameCase{250, "UNKNOWN"},
                                           LevelNameCase{-1, "UNKNOWN"},
                                           LevelNameCase{701, "UNKNOWN"}));

// --- messages and the record format ------------------------------------------

morvane_debug_message *make_message(time_t when, morvane_debug_level level, const char *format, ...)
    MORVANE_PRINTF(3, 4);

morvane_debug_message *make_message(time_t when, morvane_debug_level level, const char *format,
                                    ...) {
    va_list args;
    va_start(args, format);
    morvane_debug_message *message = morvane_debug_create_message(
        "do_work", "src/core/work.cpp", 123, when, 4242, 77, level, format, args);
    va_end(args);
    return message;
}

// mktime reads the fields as local time, so the formatter's local-time output shows them back
// unchanged. For example, 2024-03-05 gives tm_year 124 and tm_mon 2. tm_isdst -1 lets mktime
// decide daylight saving.
time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

TEST(DebugRecordTest, CreateMessageFillsEveryMember) {
    morvane_debug_message *message =
        make_message(1000, MORVANE_DEBUG_LEVEL_FINE, "n=%d s=%s", 5, "x");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->level, MORVANE_DEBUG_LEVEL_FINE);
    EXPECT_STREQ(message->message, "n=5 s=x");
    EXPECT_EQ(message->time, 1000);
    EXPECT_EQ(message->thread_id, 77u);
    EXPECT_EQ(message->process_id, 4242u);
    EXPECT_STREQ(message->function, "do_work");
    EXPECT_STREQ(message->file, "src/core/work.cpp");
    EXPECT_EQ(message->line_num, 123);
    morvane_debug_free_message(message);
}

TEST(DebugRecordTest, FormatterWritesExactRecord) {
    morvane_debug_message *message =
        make_message(local_time(2024, 3, 5, 6, 7, 8), MORVANE_DEBUG_LEVEL_INFO, "%s", "hello");
    int length = -1;
    char *text = morvane_debug_default_formatter(&morvane_debug_file_handler, message, &length);
    ASSERT_NE(text, nullptr);
    const std::string expected =
        "do_work() [level: INFO, time: 2024-03-05 06:07:08, process: 4242, thread: 77, "
        "location: src/core/work.cpp:123]\n   hello\n";
    EXPECT_EQ(std::string(text), expected);
    // The length out-parameter equals the text's length without the terminator.
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    std::free(text);
    morvane_debug_free_message(message);
}

// The time stamp is a time_t: 32 bits on i386 (the platform's default
// there), 64 on x86-64. Both ends of a 32-bit time_t format; where time_t is
// wider, the second after its end does too.
TEST(DebugRecordTest, FormatterWritesTimeStampsAtTheEndsOfA32BitTimeT) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        time_t when;
        const char *shown;
    };
    // With TZ set to UTC, INT32_MAX seconds (2147483647) after the epoch is 2038-01-19 03:14:07
    // and INT32_MIN is 1901-12-13 20:45:52.
    std::vector<Case> cases = {{INT32_MAX, "2038-01-19 03:14:07"},
                               {INT32_MIN, "1901-12-13 20:45:52"}};
    // Only a time_t wider than 32 bits can hold 2^31, one second past the 32-bit end.
    if (sizeof(time_t) > sizeof(int32_t))
        cases.push_back({static_cast<time_t>(int64_t{INT32_MAX} + 1), "2038-01-19 03:14:08"});
    for (const Case &c : cases) {
        morvane_debug_message *message = make_message(c.when, MORVANE_DEBUG_LEVEL_INFO, "%s", "x");
        // A null length pointer is accepted; only the text is checked.
        char *text = morvane_debug_default_formatter(&morvane_debug_file_handler, message, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text).find(std::string("time: ") + c.shown + ","), std::string::npos)
            << text;
        std::free(text);
        morvane_debug_free_message(message);
    }
}

TEST(DebugRecordTest, FormatterNamesUnknownLevel) {
    morvane_debug_message *message =
        make_message(0, static_cast<morvane_debug_level>(250), "%s", "odd");
    // Level 250 is not a multiple of 100, so the header names it UNKNOWN.
    int length = 0;
    char *text = morvane_debug_default_formatter(&morvane_debug_file_handler, message, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("[level: UNKNOWN, "), std::string::npos);
    std::free(text);
    morvane_debug_free_message(message);
}

TEST(DebugRecordTest, MessageIsCutTo8190Characters) {
    std::string long_text(10000, 'm');
    morvane_debug_message *message =
        make_message(0, MORVANE_DEBUG_LEVEL_INFO, "%s", long_text.c_str());
    ASSERT_NE(message, nullptr);
    // A 10000-character message keeps its first 8190 characters.
    EXPECT_EQ(std::strlen(message->message), 8190u);
    morvane_debug_free_message(message);
}

TEST(DebugRecordTest, RecordIsCutTo8191Characters) {
    std::string long_text(8190, 'r');
    morvane_debug_message *message =
        make_message(0, MORVANE_DEBUG_LEVEL_INFO, "%s", long_text.c_str());
    int length = 0;
    char *text = morvane_debug_default_formatter(&morvane_debug_file_handler, message, &length);
    ASSERT_NE(text, nullptr);
    // Header, three spaces and an 8190-character message exceed the cap, so the record is cut to
    // 8191 characters, ending inside the message.
    EXPECT_EQ(length, 8191);
    EXPECT_EQ(std::strlen(text), 8191u);
    EXPECT_EQ(std::string(text, 40).substr(0, 10), "do_work() ");
    EXPECT_EQ(text[8190], 'r');  // the closing line end is what is cut
    std::free(text);
    morvane_debug_free_message(message);
}

TEST(DebugRecordTest, DefaultFilterAcceptsEveryRecord) {
    for (int level : {0, 100, 250, 700}) {
        morvane_debug_message *message =
            make_message(0, static_cast<morvane_debug_level>(level), "%s", "x");
        // The default filter returns 1 for every level, including ALL, NONE and an unnamed 250.
        EXPECT_EQ(morvane_debug_default_filter(&morvane_debug_file_handler, message), 1);
        morvane_debug_free_message(message);
    }
}

// --- handler dispatch ------------------------------------------------------------

// A handler that records what the module asks of it; it leaves the list
// when it goes out of scope.
struct Capture {
    morvane_debug_handler handler{};
    // Each callback appends an entry here in call order: "open", "close", "flush" or "publish
    // LEVEL message".
    std::vector<std::string> calls;
    // Decides what the filter answers; false refuses every record.
    bool accept = true;

    static Capture &of(morvane_debug_handler *handler) {
        return *static_cast<Capture *>(handler->handlerData);
    }

    // Uses the real default formatter; the handler's level and data pointer are set last.
    explicit Capture(morvane_debug_level level) {
        handler.open = [](morvane_debug_handler *h) { of(h).calls.push_back("open"); };
        handler.close = [](morvane_debug_handler *h) { of(h).calls.push_back("close"); };
        handler.flush = [](morvane_debug_handler *h) { of(h).calls.push_back("flush"); };
        handler.publish = [](morvane_debug_handler *h, morvane_debug_message *m) {
            of(h).calls.push_back(std::string("publish ") + morvane_debug_get_level_name(m->level) +
                                  " " + m->message);
        };
        handler.formatter = morvane_debug_default_formatter;
        handler.filter = [](morvane_debug_handler *h, morvane_debug_message *) -> uint8_t {
            return of(h).accept ? 1 : 0;
        };
        handler.level = level;
        handler.handlerData = this;
    }
    // Leaves the handler list when destroyed, so the module never calls into a destroyed Capture.
    ~Capture() { morvane_debug_remove_handler(&handler); }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
};

class DebugHandlerTest : public ::testing::Test {
  protected:
    // Starts from a cleared environment; as NoHandlerMeansNothingPasses shows, no handler is then
    // registered.
    void SetUp() override {
        clear_debug_environment();
        morvane_debug_init("ordavis");
    }
    void TearDown() override { morvane_debug_destroy(); }
};

TEST_F(DebugHandlerTest, NoHandlerMeansNothingPasses) {
    EXPECT_EQ(morvane::log::max_level.load(), 700);
    // With no handler max_level is 700, so only NONE (700) passes and SEVERE (600) does not.
    EXPECT_EQ(morvane_debug_would_log(MORVANE_DEBUG_LEVEL_SEVERE), 0);
    EXPECT_EQ(morvane_debug_would_log(MORVANE_DEBUG_LEVEL_NONE), 1);
    EXPECT_EQ(morvane_list_count(morvane_debug_get_handlers()), 0u);
}

// max_level is the lowest level among the handlers: 300 with FINE, 100 once FINEST joins, and back
// to 300 and then 700 as they leave.
TEST_F(DebugHandlerTest, MaxLevelFollowsLowestHandler) {
    Capture fine(MORVANE_DEBUG_LEVEL_FINE);
    Capture finest(MORVANE_DEBUG_LEVEL_FINEST);
    morvane_debug_add_handler(&fine.handler);
    EXPECT_EQ(morvane::log::max_level.load(), 300);
    morvane_debug_add_handler(&finest.handler);
    EXPECT_EQ(morvane::log::max_level.load(), 100);
    EXPECT_EQ(morvane_list_count(morvane_debug_get_handlers()), 2u);
    morvane_debug_remove_handler(&finest.handler);
    EXPECT_EQ(morvane::log::max_level.load(), 300);
    morvane_debug_remove_handler(&fine.handler);
    EXPECT_EQ(morvane::log::max_level.load(), 700);
}

// FINER (200) reaches neither handler. INFO (400) reaches FINE (300) but not WARNING (500). Each
// publish is followed by a flush of that same handler, and there is no "open" because the handlers
// join after init.
TEST_F(DebugHandlerTest, PublishesToEachHandlerItsLevelReachesThenFlushes) {
    Capture warning(MORVANE_DEBUG_LEVEL_WARNING);
    Capture fine(MORVANE_DEBUG_LEVEL_FINE);
    morvane_debug_add_handler(&warning.handler);
    morvane_debug_add_handler(&fine.handler);

    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINER, "%s", "dropped");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "%s", "info");
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "n=%d", 6);

    EXPECT_EQ(warning.calls, (std::vector<std::string>{"publish SEVERE n=6", "flush"}));
    EXPECT_EQ(fine.calls, (std::vector<std::string>{"publish INFO info", "flush",
                                                    "publish SEVERE n=6", "flush"}));
}

TEST_F(DebugHandlerTest, FilterCanRefuseRecord) {
    Capture capture(MORVANE_DEBUG_LEVEL_ALL);
    capture.accept = false;
    morvane_debug_add_handler(&capture.handler);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_SEVERE, "%s", "refused");
    // A refused record gets neither a publish nor a flush.
    EXPECT_TRUE(capture.calls.empty());
}

TEST_F(DebugHandlerTest, OutsideTextIsNeverAFormat) {
    Capture capture(MORVANE_DEBUG_LEVEL_ALL);
    morvane_debug_add_handler(&capture.handler);
    const char *outside = "%s%n%x";
    // Conversion codes arrive as an argument of "%s", so they appear as literal text.
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "%s", outside);
    EXPECT_EQ(capture.calls, (std::vector<std::string>{"publish INFO %s%n%x", "flush"}));
}

// Stopping calls close and nothing else. A later record is dropped even at level NONE, and a
// second stop adds no call.
TEST_F(DebugHandlerTest, StopClosesHandlersAndLaterRecordsAreDropped) {
    Capture capture(MORVANE_DEBUG_LEVEL_ALL);
    morvane_debug_add_handler(&capture.handler);
    morvane_debug_destroy();
    EXPECT_EQ(capture.calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(morvane::log::max_level.load(), 700);
    morvane_debug_report_message(__func__, __FILE__, __LINE__, MORVANE_DEBUG_LEVEL_NONE, "%s",
                                 "late");
    EXPECT_EQ(capture.calls, (std::vector<std::string>{"close"}));
    morvane_debug_destroy();  // stopping twice does nothing
}

// A record reported before any start is dropped. A stop without a start leaves the module
// unstarted, with no trace lock and no handler list.
TEST(DebugLifecycleTest, RecordsBeforeStartAreDropped) {
    clear_debug_environment();
    morvane_debug_report_message(__func__, __FILE__, __LINE__, MORVANE_DEBUG_LEVEL_NONE, "%s",
                                 "early");
    morvane_debug_destroy();
    ModuleHold hold;
    EXPECT_FALSE(hold.started());
    EXPECT_EQ(hold.trace_lock(), nullptr);
    EXPECT_EQ(morvane_debug_get_handlers(), nullptr);
}

// The file handler takes its level from MORVANE_DEBUG_LEVEL. At start its data is allocated and
// reports an open file; after the stop the data pointer is null again.
TEST(DebugLifecycleTest, HandlerOpenedAtStartWithConfiguredLevel) {
    clear_debug_environment();
    TempFolder folder;
    ::setenv("MORVANE_DEBUG", "1", 1);
    ::setenv("MORVANE_DEBUG_LOCATION", folder.path().c_str(), 1);
    ::setenv("MORVANE_DEBUG_LEVEL", "FINE", 1);
    morvane_debug_init("ordavis");
    EXPECT_EQ(morvane_debug_file_handler.level, MORVANE_DEBUG_LEVEL_FINE);
    ASSERT_NE(morvane_debug_file_handler.handlerData, nullptr);
    auto *data =
        static_cast<morvane_debug_file_handler_data *>(morvane_debug_file_handler.handlerData);
    EXPECT_EQ(data->open, 1);
    EXPECT_NE(data->file, nullptr);
    morvane_debug_destroy();
    EXPECT_EQ(morvane_debug_file_handler.handlerData, nullptr);
}

}  // namespace
}  // namespace morvane::debug::testing
