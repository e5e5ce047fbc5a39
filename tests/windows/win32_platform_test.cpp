// The Win32 bodies of the core under wine: events, mutexes, threads, the
// tick clock, the debug log's file and fingerprint, and the Windows text
// decoding where it differs from ICU.
#include <windows.h>
// windows.h first: setupapi.h relies on its types.
#include <setupapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "debug/windows_version_name.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-event.h"

#if defined(_WIN64)
// The 64-bit build's handle size.
static_assert(sizeof(HANDLE) == 8);
#else
// The 32-bit build's layouts (that build is compiled and linked only).
static_assert(sizeof(HANDLE) == 4);
// A 32-bit DWORD followed by a one-char array, packed to five bytes; these layouts are checked at
// compile time only.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == 4);
#endif

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Asks ntdll's RtlGetVersion, found at run time, for the version this prefix reports and names it
// by the library's own table; "none" if the lookup or the call fails.
const char *reported_version() {
    using RtlGetVersionFunc = LONG(WINAPI *)(OSVERSIONINFOEXW *);
    auto get_version = reinterpret_cast<RtlGetVersionFunc>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version == nullptr || get_version(&info) != 0)
        return "none";
    return morvane::debug::windows_version_name({true, info.dwMajorVersion, info.dwMinorVersion,
                                                 info.wProductType == VER_NT_WORKSTATION, false,
                                                 info.wSuiteMask});
}

// Thread body: can take the mutex only after the main thread has released its two locks; the
// returned 7 is not checked.
uint32_t __stdcall lock_twice(void *argument) {
    auto *mutex = static_cast<morvane_mutex *>(argument);
    morvane_mutex_lock(mutex);
    morvane_mutex_unlock(mutex);
    return 7;
}

TEST(Win32Core, MutexIsRecursiveAndThreadsJoin) {
    morvane_mutex mutex;
    morvane_mutex_init(&mutex);
    morvane_mutex_lock(&mutex);
    // A second lock from the owning thread must not deadlock; it takes two unlocks to release.
    morvane_mutex_lock(&mutex);  // the same thread may lock again
    morvane_mutex_unlock(&mutex);
    morvane_mutex_unlock(&mutex);
    morvane_thread thread;
    morvane_thread_init(&thread, lock_twice, &mutex);
    ASSERT_NE(thread.handle, nullptr);
    EXPECT_NE(thread.id, 0u);
    // Join waits for the thread and clears its handle.
    morvane_thread_join(&thread);
    EXPECT_EQ(thread.handle, nullptr);
    morvane_mutex_destroy(&mutex);
    EXPECT_EQ(mutex.handle, nullptr);
}

TEST(Win32Core, EventStaysSignalledUntilReset) {
    morvane_event event;
    morvane_event_init(&event);
    morvane_event_trigger(&event);
    // Both waits return because the event stays signalled after the first one.
    morvane_event_wait(&event);
    morvane_event_wait(&event);
    morvane_event_reset(&event);
    // After the reset a zero-timeout wait must time out.
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    morvane_event_destroy(&event);
    EXPECT_EQ(event.handle, nullptr);
}

// Read between two readings of the wall clock in whole seconds (however far
// apart a busy machine puts them), with two seconds to spare.
TEST(Win32Core, TicksAreWallClockMilliseconds) {
    // Whole seconds only, so `before` is at most the true time and `after` at least it: if both
    // readings fall in second s, after - before is 1000 and the limit 3000 ms.
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr)) * 1000u;
    const uint32_t ticks = morvane_get_ticks();
    const uint64_t after = (static_cast<uint64_t>(std::time(nullptr)) + 1) * 1000u;
    const uint32_t expected = static_cast<uint32_t>(before);
    // The unsigned 32-bit difference wraps, so it holds across a wrap of the tick counter, while a
    // tick below `before` wraps to a huge value and fails.
    EXPECT_LT(static_cast<uint32_t>(ticks - expected),
              static_cast<uint32_t>(after - before) + 2000u);
}

TEST(Win32Debug, LogFileInTempWithTheFingerprint) {
    char temp[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, sizeof temp), 0u);
    // Clears any location so the log goes to the default folder in TEMP.
    SetEnvironmentVariableA("MORVANE_DEBUG_LOCATION", nullptr);
    _putenv("MORVANE_DEBUG=1");
    morvane_debug_init("ordavis");
    morvane_debug_destroy();
    // Expected name: TEMP\morvane-debug-ordavis-<pid>.log.
    const std::string path = std::string(temp) + "\\morvane-debug-ordavis-" +
                             std::to_string(GetCurrentProcessId()) + ".log";
    const std::string log = read_file(path);
    // Deleted before the checks so a failing expectation leaves no file behind.
    DeleteFileA(path.c_str());
    // Expects the process to run as x64.
    EXPECT_NE(log.find("process architecture: AMD64 (x64)"), std::string::npos) << log;
    // The version wine reports for this prefix, by the same table.
    EXPECT_NE(log.find(std::string("os version: ") + reported_version() +
                       ", os architecture: AMD64 (x64)"),
              std::string::npos)
        << log.substr(0, 600);
    EXPECT_NE(log.find("location: src/debug/"), std::string::npos);
}

TEST(Win32Debug, LocationIsExpanded) {
    char temp[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, sizeof temp), 0u);
    _putenv("MORVANE_DEBUG=1");
    // The location is expanded as an environment variable and ${pid} in the file name becomes the
    // process id.
    _putenv("MORVANE_DEBUG_LOCATION=%TEMP%");
    _putenv("MORVANE_DEBUG_FILE=expanded-${pid}.log");
    morvane_debug_init("ordavis");
    morvane_debug_destroy();
    const std::string path =
        std::string(temp) + "\\expanded-" + std::to_string(GetCurrentProcessId()) + ".log";
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(path.c_str());
}

TEST(Win32Text, BrokenSequencesFailAndCodePagesDecode) {
    const struct {
        const char *encoding;
        std::string bytes;
        // Expected first code point, or 0 when the decoding must fail.
        int32_t first;  // 0: the text fails
    } cases[] = {
        {"windows-1252", "\x80", 0x20AC},
        {"Shift_JIS", "\x82\xa0", 0x3042},
        {"UTF-8", "\xc3\x28", 0},
        {"UTF-8", "\xe2\x82", 0},
        {"US-ASCII", "\xe9", 0},
        {"UTF-16LE", std::string("A\0B", 3), 0},
        {"UTF-16LE", std::string("\x00\xdc", 2), 0},
        {"UTF-32BE", std::string("\0\x11\0\0", 4), 0},
    };
    for (const auto &c : cases) {
        int32_t count = 0;
        int32_t *points = parse_string_encoding(
            c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.encoding, &count);
        // A null result counts as 0, so a failing case passes when nothing is returned.
        EXPECT_EQ(points != nullptr ? points[0] : 0, c.first) << c.encoding;
        free(points);
    }
}

}  // namespace
