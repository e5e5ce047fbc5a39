// A testbed's own fatal errors; see testbed_failure.h.
#include "testbed_failure.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace morvane::simpad {

namespace {

// What the handlers need, set before they are (an abort's handler may not
// allocate).
char folder_path[PATH_MAX];
char where[PATH_MAX + 16];
char abort_said[PATH_MAX + 256];
size_t abort_said_length = 0;
// Closed by a handler, so that the removal has a descriptor where the
// failure was the lack of one.
int spare = -1;
std::atomic<TestbedStage> stage{TestbedStage::Making};
// The thread that first said a failure of the testbed.
std::atomic<long> failing{0};

enum class Failure { First, Again, Other };

// Whether this thread is the first to say a failure of the testbed, has
// said one already, or another thread has (which then ends simpad-run).
Failure failure_of_this_thread() {
    long first = 0;
    const long self = syscall(SYS_gettid);
    if (failing.compare_exchange_strong(first, self))
        return Failure::First;
    return first == self ? Failure::Again : Failure::Other;
}

// The signal that holds the other threads while the folder goes: what they
// would do next (go on making the testbed, start the program) would race
// with its removal.
const int kHold = SIGRTMIN;
std::atomic<int> held{0};

void on_hold(int) {
    ++held;
    for (;;) pause();
}

struct TaskEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Holds every other thread of the process, waiting a moment at most for
// each to be held (one with the signal blocked cannot be).
void hold_other_threads() {
    const long self = syscall(SYS_gettid);
    const long process = getpid();
    const int fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, "/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0)
        return;
    int sent = 0;
    alignas(8) char listing[2048];
    long got = 0;
    while ((got = syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const TaskEntry *>(listing + at);
            at += entry->length;
            long thread = 0;
            for (const char *digit = entry->name; *digit >= '0' && *digit <= '9'; ++digit)
                thread = thread * 10 + (*digit - '0');
            if (thread > 0 && thread != self && syscall(SYS_tgkill, process, thread, kHold) == 0)
                ++sent;
        }
    }
    syscall(SYS_close, fd);
    const timespec moment{0, 1'000'000};
    for (int waited = 0; held < sent && waited < 200; ++waited)
        syscall(SYS_nanosleep, &moment, nullptr);
}

void remove_folder() {
    hold_other_threads();
    if (spare >= 0)
        syscall(SYS_close, spare);
    spare = -1;
    remove_tree(folder_path);
}

void say(const char *text, size_t length) {
    while (length > 0) {
        const long written = syscall(SYS_write, STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// What GLib's message says went wrong: its text after the last ": " (the
// system's reason, as GLib and umockdev write it).
std::string reason_of(const std::string &message) {
    const size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

GLogWriterOutput on_log(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data) {
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) == 0)
        return g_log_writer_default(level, fields, count, data);
    const Failure failure = failure_of_this_thread();
    if (failure == Failure::Other)
        for (;;) pause();
    if (failure == Failure::Again) {
        remove_folder();
        _exit(2);
    }
    std::string message;
    for (gsize i = 0; i < count; ++i)
        if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].value != nullptr)
            message = fields[i].length < 0 ? static_cast<const char *>(fields[i].value)
                                           : std::string(static_cast<const char *>(fields[i].value),
                                                         static_cast<size_t>(fields[i].length));
    const std::string reason = reason_of(message);
    std::string said;
    if (message.find("creating thread") != std::string::npos)
        said = "cannot start a thread: " + reason;
    else if (stage == TestbedStage::Making)
        said = "cannot make the testbed in " + std::string(where) + ": " + reason;
    else if (stage == TestbedStage::Running)
        said = "the testbed in " + std::string(where) + " failed: " + reason;
    else
        said = "cannot remove the testbed in " + std::string(where) + ": " + reason;
    said = "simpad-run: " + said + "\n";
    say(said.data(), said.size());
    remove_folder();
    _exit(2);
}

void on_abort(int) {
    const int error = errno;
    const Failure failure = failure_of_this_thread();
    if (failure == Failure::Other)
        for (;;) pause();
    const bool making = stage == TestbedStage::Making || failure == Failure::Again;
    if (failure == Failure::First && making)
        say(abort_said, abort_said_length);
    remove_folder();
    if (making)
        _exit(2);
    // abort() raises the signal again, now with its default action.
    signal(SIGABRT, SIG_DFL);
    errno = error;
}

}  // namespace

void watch_testbed(const TestbedFolder &folder) {
    std::snprintf(folder_path, sizeof folder_path, "%s", folder.path().c_str());
    std::snprintf(where, sizeof where, "%s", folder.where().c_str());
    const int length = std::snprintf(
        abort_said, sizeof abort_said,
        "simpad-run: cannot make the testbed in %s: the testbed library stopped (see above)\n",
        where);
    abort_said_length =
        length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof abort_said - 1);
    spare = open("/", O_PATH | O_CLOEXEC);
    g_log_set_writer_func(on_log, nullptr, nullptr);
    struct sigaction action {};
    action.sa_handler = on_abort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    action.sa_handler = on_hold;
    sigaction(kHold, &action, nullptr);
}

void testbed_stage(TestbedStage now) {
    stage = now;
}

void testbed_failed(const std::string &what) {
    // Another thread's failure, said first, is the one told.
    if (failure_of_this_thread() == Failure::Other)
        return;
    std::fprintf(stderr, "simpad-run: %s\n", what.c_str());
}

void testbed_not_made(const std::string &reason) {
    testbed_failed("cannot make the testbed in " + std::string(where) + ": " + reason);
}

}  // namespace morvane::simpad
