// The debug log and the packet trace written to a FIFO: a reader that leaves
// ends the file, never the program (whatever the program does with SIGPIPE,
// and from whichever thread the record comes), and a reader that reads
// slowly gets every record, since the writes wait for it.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "debug/child_process.h"
#include "debug/logged_files.h"
#include "debug/shown_text.h"
#include "support/output_capture.h"
#include "support/slowdown.h"
#include "support/thread_waits.h"

namespace morvane::debug::testing {
namespace {

using BrokenPipeTest = LoggedFileTest;

// "morvane: the <what> ends: cannot write <path>: its reader has gone".
std::string ends_with_reader_gone(const LoggedFile &file, const std::string &path) {
    return std::string("morvane: the ") + file.what + " ends: cannot write " + shown(path) +
           ": its reader has gone\n";
}

void unblock_pipe_signal() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
}

// In the process that runs it: a reader takes the first record, then leaves;
// the records after it are written from this thread or from another one.
// Answers 0 when the process lives on to the end.
int write_past_a_reader_that_leaves(const LoggedFile &file, const std::string &fifo,
                                    bool from_another_thread) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return 2;
    morvane_debug_init("ordavis");
    file.record("the reader gets this one");
    ::close(reader);
    const auto after_the_reader = [&file] {
        file.record("nobody gets this one");
        file.record("nor this one");
    };
    if (from_another_thread) {
        // A thread of the program's own, which takes SIGPIPE whatever the
        // thread that started the module did.
        std::thread([&] {
            unblock_pipe_signal();
            after_the_reader();
        }).join();
    } else {
        after_the_reader();
    }
    morvane_debug_destroy();
    return 0;
}

TEST_P(BrokenPipeTest, ReaderThatLeavesEndsTheFileNotTheProgram) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    for (const bool from_another_thread : {false, true}) {
        SCOPED_TRACE(from_another_thread ? "from another thread" : "from the starting thread");
        const ChildEnd end = run_in_child([&] {
            // The program leaves SIGPIPE at its default action: ended by it.
            ::signal(SIGPIPE, SIG_DFL);
            unblock_pipe_signal();
            return write_past_a_reader_that_leaves(GetParam(), path(), from_another_thread);
        });
        EXPECT_TRUE(exited_with_success(end)) << describe(end);
        EXPECT_EQ(end.said, ends_with_reader_gone(GetParam(), path()));
    }
}

// What a program does with SIGPIPE itself: its handler, whether it blocks
// the signal, and one it has pending.
struct PipeSignalUse {
    const char *kind;
    bool blocked;
    bool pending;  // raised beforehand (blocked, so it waits)
};

const PipeSignalUse kPipeSignalUses[] = {
    {"handled", false, false},
    {"blocked", true, false},
    {"blocked_and_pending", true, true},
};

std::atomic<int> pipe_signals_handled{0};

void count_pipe_signal(int) {
    pipe_signals_handled.fetch_add(1);
}

bool pipe_signal_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Sets SIGPIPE's handler and this thread's mask for a test, and puts both
// back, taking a signal still pending first.
class PipeSignalSetting {
  public:
    explicit PipeSignalSetting(bool blocked) {
        struct sigaction handled {};
        handled.sa_handler = count_pipe_signal;
        sigemptyset(&handled.sa_mask);
        ::sigaction(SIGPIPE, &handled, &old_action_);
        sigemptyset(&pipe_signal_);
        sigaddset(&pipe_signal_, SIGPIPE);
        pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &pipe_signal_, &old_mask_);
        pipe_signals_handled = 0;
    }
    ~PipeSignalSetting() {
        const timespec no_wait{};
        while (pipe_signal_pending() && sigtimedwait(&pipe_signal_, nullptr, &no_wait) >= 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
        ::sigaction(SIGPIPE, &old_action_, nullptr);
    }
    PipeSignalSetting(const PipeSignalSetting &) = delete;
    PipeSignalSetting &operator=(const PipeSignalSetting &) = delete;

    // Whether this thread's mask is as the setting made it.
    bool mask_kept(bool blocked) const {
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        return (sigismember(&now, SIGPIPE) == 1) == blocked;
    }

  private:
    struct sigaction old_action_ {};
    sigset_t pipe_signal_{};
    sigset_t old_mask_{};
};

// A write of the program's own to a pipe whose reader has gone.
void write_to_a_pipe_nobody_reads() {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    ::close(ends[1]);
}

// The program that uses SIGPIPE itself sees no signal of the library's, and
// still gets its own.
TEST_P(BrokenPipeTest, ProgramsOwnUseOfThePipeSignalIsKept) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    for (const PipeSignalUse &use : kPipeSignalUses) {
        SCOPED_TRACE(use.kind);
        PipeSignalSetting setting(use.blocked);
        if (use.pending) {
            ASSERT_EQ(::raise(SIGPIPE), 0);
        }

        morvane::testing::OutputCapture captured(STDERR_FILENO);
        EXPECT_EQ(write_past_a_reader_that_leaves(GetParam(), path(), false), 0);
        EXPECT_EQ(captured.finish(), ends_with_reader_gone(GetParam(), path()));

        EXPECT_EQ(pipe_signals_handled.load(), 0);
        EXPECT_TRUE(setting.mask_kept(use.blocked));
        EXPECT_EQ(pipe_signal_pending(), use.pending);
        if (!use.blocked) {
            write_to_a_pipe_nobody_reads();
            EXPECT_EQ(pipe_signals_handled.load(), 1) << "the program's own signal comes not once";
        }
    }
}

// A FIFO read more slowly than it is written gets every one of many records
// (far more than a pipe holds): the writes wait for the reader.
TEST_P(BrokenPipeTest, SlowReaderGetsEveryRecord) {
    constexpr int kRecords = 20000;
    constexpr const char *kText = "one of many records";
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    if (capacity <= 0) {
        ::close(reader);
        FAIL() << "the FIFO's capacity is not known: " << std::strerror(errno);
    }

    morvane::testing::OutputCapture captured(STDERR_FILENO);
    std::atomic<pid_t> writer{0};
    auto writing = std::async(std::launch::async, [&] {
        writer = ::gettid();
        morvane_debug_init("ordavis");
        for (int i = 0; i < kRecords; ++i) GetParam().record(kText);
        morvane_debug_destroy();
    });
    // Nothing is read until the writer has filled the FIFO (half of it at
    // least) and waits, or, not waiting, has written all it had.
    const auto until =
        std::chrono::steady_clock::now() + morvane::testing::patience(std::chrono::seconds(60));
    bool settled = false;
    int held = 0;
    while (!settled && std::chrono::steady_clock::now() < until) {
        if (::ioctl(reader, FIONREAD, &held) != 0)
            held = 0;
        settled = writing.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                  (writer != 0 && proc::thread_waits(writer) && held >= capacity / 2);
        std::this_thread::yield();
    }

    // Then a little at a time, until the writer has gone.
    std::string read_back;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
        pollfd ready{reader, POLLIN, 0};
        if (::poll(&ready, 1, 100) < 0 && errno != EINTR)
            break;
        char buffer[512];
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got > 0)
            read_back.append(buffer, static_cast<size_t>(got));
        ended = got == 0;
    }
    if (!ended) {
        // Let a writer that still waits go, so that the test can end.
        ::close(reader);
        writing.wait();
        captured.finish();
        FAIL() << "the writer never finished";
    }
    writing.wait();
    ::close(reader);
    EXPECT_TRUE(settled);
    EXPECT_EQ(captured.finish(), "");

    int records = 0;
    for (size_t at = read_back.find(kText); at != std::string::npos;
         at = read_back.find(kText, at + 1))
        ++records;
    EXPECT_EQ(records, kRecords);
}

INSTANTIATE_TEST_SUITE_P(LoggedFiles, BrokenPipeTest, ::testing::ValuesIn(kLoggedFiles),
                         logged_file_name);

}  // namespace
}  // namespace morvane::debug::testing
