// The supervision of a tool's child: a signal passed on once, the kill after
// the grace, leftovers ended (SIGTERM first, SIGKILL after the grace, also
// one whose name holds ") "), nothing started after a stopping signal, the
// tool's own mask kept, a stop by another process not copied onto the tool.
// Each case runs the supervision in a host process of its own (forked, in a
// session of its own, without a terminal), since it changes the signal mask
// and actions of its process and makes it a subreaper.
#include "common/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/descendants.h"
#include "debug/child_process.h"
#include "support/slowdown.h"

namespace morvane::tools {
namespace {

using morvane::debug::testing::describe;
using morvane::debug::testing::exited_with_success;
using morvane::debug::testing::run_in_child;
using std::chrono::milliseconds;

// Runs `body` in a host process of its own, in a new session; the case
// fails with what the host said when it does not end with status 0.
void in_host(const std::function<int()> &body) {
    const auto end = run_in_child([&] {
        if (setsid() < 0)
            return 90;
        return body();
    });
    EXPECT_TRUE(exited_with_success(end)) << describe(end) << "\n" << end.said;
}

// Whether this process may make itself a subreaper of its orphans (a
// user-mode emulator refuses it: there a leftover escapes to pid 1).
bool subreaper_possible() {
    const auto end = run_in_child([] {
        int set = 0;
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || prctl(PR_GET_CHILD_SUBREAPER, &set) != 0)
            return 1;
        return set == 1 ? 0 : 1;
    });
    return exited_with_success(end);
}

// Fails the host: says why on its standard error and gives a status.
int failed(const char *why) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

// Reads one byte from `fd`, waiting at most `native` stretched; -1 at the
// end of the pipe, -2 when nothing came in time.
int read_byte(int fd, milliseconds native = std::chrono::seconds(10)) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(morvane::testing::patience(native).count())) <= 0)
        return -2;
    unsigned char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    return got == 1 ? byte : -1;
}

void say(int fd, char byte) {
    (void)!write(fd, &byte, 1);
}

// A process a case starts ends by itself at the latest after this long, so
// that a failing case leaves nothing behind (a SIGTERM may not end it).
void limit_life() {
    alarm(static_cast<unsigned>(60 * morvane::testing::slowdown()));
}

// Set by the handlers of the children's work below.
volatile sig_atomic_t terms_seen = 0;
int told_fd = -1;

// A pipe whose ends are closed with it.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (pipe2(fds, O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        for (const int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    int in() const { return fds[0]; }
    int out() const { return fds[1]; }
    void close_out() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// Forks a process that leaves the child's group and session (a leftover
// once the child ends), names itself `name` when given, says 'r' on
// `told`, answers a SIGTERM with 't' on `told` where `records_term`
// (going on), and waits to be ended. Gives its pid.
pid_t start_leftover(int told, bool records_term, const char *name = nullptr) {
    const pid_t leftover = fork();
    if (leftover == 0) {
        setsid();
        limit_life();
        if (name != nullptr)
            prctl(PR_SET_NAME, name);
        told_fd = told;
        if (records_term)
            signal(SIGTERM, [](int) { say(told_fd, 't'); });
        say(told, 'r');
        for (;;) pause();
    }
    return leftover;
}

// A signal that reaches the tool twice, the second 0.3 s after the first,
// reaches its child once.
TEST(ChildRun, PassesASignalOnOnce) {
    in_host([] {
        Pipe seen;
        Pipe go;
        ChildRun run(std::chrono::seconds(60));
        const int error = run.start([&] {
            limit_life();
            told_fd = seen.out();
            signal(SIGTERM, [](int) {
                terms_seen = terms_seen + 1;
                say(told_fd, 't');
            });
            close(go.out());
            say(told_fd, 'r');
            // A signal already passed on is taken before the end of the pipe.
            char byte = 0;
            while (read(go.in(), &byte, 1) != 0) {
            }
            return static_cast<int>(terms_seen);
        });
        seen.close_out();
        if (error != 0 || read_byte(seen.in()) != 'r')
            return failed("the child did not start");
        kill(getpid(), SIGTERM);
        run.step();
        if (read_byte(seen.in()) != 't')
            return failed("the first SIGTERM did not reach the child");
        // The delay is the case: the same signal again a moment later.
        const timespec later{0, 300'000'000};
        nanosleep(&later, nullptr);
        kill(getpid(), SIGTERM);
        run.step();
        go.close_out();
        run.wait();
        if (run.end().signal != 0 || run.end().status != 1)
            return failed("the child did not see the signal exactly once");
        return 0;
    });
}

// A child that ignores SIGTERM is killed with its group once its grace
// after the signal passed on is over, and the tool ends by the signal.
TEST(ChildRun, KillsAChildIgnoringTheSignalWithItsGroupAfterTheGrace) {
    in_host([] {
        Pipe seen;
        Pipe alive;  // held open by the child's group alone
        ChildRun run(milliseconds(200));
        const int error = run.start([&] {
            signal(SIGTERM, SIG_IGN);
            limit_life();
            if (fork() == 0) {
                limit_life();
                say(seen.out(), 'r');
                for (;;) pause();
            }
            for (;;) pause();
            return 0;
        });
        seen.close_out();
        alive.close_out();
        if (error != 0 || read_byte(seen.in()) != 'r')
            return failed("the child did not start");
        kill(getpid(), SIGTERM);
        run.wait();
        if (run.end().signal != SIGTERM)
            return failed("the tool would not end by the signal");
        if (read_byte(alive.in()) != -1)
            return failed("the child's group outlived the kill");
        run.end_descendants();
        return 0;
    });
}

// What is left when the child has ended gets SIGTERM, and SIGKILL only when
// it is still there after the grace.
TEST(ChildRun, EndsLeftoversWithSigtermThenSigkillAfterTheGrace) {
    if (!subreaper_possible())
        GTEST_SKIP() << "a leftover is reaped only by a subreaper, which this system refuses";
    in_host([] {
        Pipe seen;
        Pipe alive;
        constexpr milliseconds kGrace{300};
        ChildRun run(kGrace);
        const int error = run.start([&] {
            start_leftover(seen.out(), true);
            return 0;
        });
        seen.close_out();
        alive.close_out();
        if (error != 0 || read_byte(seen.in()) != 'r')
            return failed("the leftover did not start");
        run.wait();
        const auto began = std::chrono::steady_clock::now();
        run.end_descendants();
        if (std::chrono::steady_clock::now() - began < kGrace)
            return failed("the leftover was killed before the grace was over");
        if (read_byte(seen.in(), milliseconds(0)) != 't')
            return failed("the leftover was not told SIGTERM first");
        if (read_byte(alive.in()) != -1)
            return failed("the leftover outlived the end");
        return 0;
    });
}

// A stopping signal that came before the start keeps the child from
// starting: nothing is forked, and the run ends by the signal.
TEST(ChildRun, StartsNothingAfterAStoppingSignal) {
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "a program" : "a function");
        in_host([program] {
            ChildRun run(std::chrono::seconds(5));
            kill(getpid(), SIGTERM);
            char touch[] = "true";
            char *argv[] = {touch, nullptr};
            const int error = program ? run.start(argv) : run.start([] { return 0; });
            siginfo_t info{};
            if (error != 0 || !run.ended() || run.end().signal != SIGTERM)
                return failed("the run did not end by the signal");
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG) == 0 || errno != ECHILD)
                return failed("a child was started");
            return 0;
        });
    }
}

// The tool's own signal mask is the same after the start as before.
TEST(ChildRun, KeepsTheToolsMaskAcrossTheStart) {
    in_host([] {
        ChildRun run(std::chrono::seconds(5));
        sigset_t before;
        sigset_t after;
        sigprocmask(SIG_SETMASK, nullptr, &before);
        if (run.start([] { return 0; }) != 0)
            return failed("the child did not start");
        sigprocmask(SIG_SETMASK, nullptr, &after);
        run.wait();
        for (int signal = 1; signal < NSIG; ++signal)
            if (sigismember(&before, signal) != sigismember(&after, signal)) {
                std::fprintf(stderr, "signal %d changed in the mask\n", signal);
                return 1;
            }
        return 0;
    });
}

// A leftover whose name holds ") " (read from /proc/PID/stat by the last
// parenthesis) is ended with the rest.
TEST(ChildRun, EndsALeftoverWhoseNameHoldsAParenthesis) {
    if (!subreaper_possible())
        GTEST_SKIP() << "a leftover is reaped only by a subreaper, which this system refuses";
    in_host([] {
        Pipe seen;
        Pipe alive;
        ChildRun run(std::chrono::seconds(5));
        const int error = run.start([&] {
            start_leftover(seen.out(), false, "x) S 1");
            return 0;
        });
        seen.close_out();
        alive.close_out();
        if (error != 0 || read_byte(seen.in()) != 'r')
            return failed("the leftover did not start");
        run.wait();
        run.end_descendants();
        if (read_byte(alive.in()) != -1)
            return failed("the leftover outlived the end");
        return 0;
    });
}

// A stop of the child by another process (a debugger, a user) is not
// copied onto the tool, which follows the child's continue to its end.
TEST(ChildRun, DoesNotCopyAStopByAnotherProcess) {
    for (const int stop : {SIGSTOP, SIGTSTP}) {
        SCOPED_TRACE(strsignal(stop));
        in_host([stop] {
            Pipe seen;
            Pipe go;
            ChildRun run(std::chrono::seconds(5));
            const int error = run.start([&] {
                close(go.out());
                limit_life();
                const pid_t self = getpid();
                (void)!write(seen.out(), &self, sizeof self);
                char byte = 0;
                while (read(go.in(), &byte, 1) != 0) {
                }
                return 5;
            });
            seen.close_out();
            pid_t child = 0;
            pollfd ready{seen.in(), POLLIN, 0};
            if (error != 0 || poll(&ready, 1, 10000 * morvane::testing::slowdown()) != 1 ||
                read(seen.in(), &child, sizeof child) != sizeof child)
                return failed("the child did not start");
            kill(child, stop);
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOWAIT) != 0)
                return failed("the child did not stop");
            run.step();  // sees the stop
            kill(child, SIGCONT);
            run.step();
            go.close_out();
            run.wait();
            if (run.end().signal != 0 || run.end().status != 5)
                return failed("the child did not end as it chose");
            return 0;
        });
    }
}

// A descendant is held through a pidfd only while it is one; signals sent
// through it reach it.
TEST(Descendants, HoldsADescendantThroughAPidfd) {
    const pid_t child = fork();
    if (child == 0) {
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    const int pidfd = open_descendant(getpid(), child);
    EXPECT_GE(pidfd, 0);
    EXPECT_EQ(open_descendant(child, getpid()), -1) << "a parent taken for a descendant";
    if (pidfd >= 0) {
        EXPECT_TRUE(signal_through(pidfd, SIGKILL));
        close(pidfd);
    } else {
        kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(open_descendant(getpid(), child), -1) << "an ended process held";
}

// A process is alone in its group unless another process, not ended, is in
// it.
TEST(Descendants, TellsWhetherAProcessIsAloneInItsGroup) {
    Pipe go;
    const pid_t member = fork();
    if (member == 0) {
        close(go.out());
        char byte = 0;
        (void)!read(go.in(), &byte, 1);
        _exit(0);
    }
    ASSERT_GT(member, 0);
    EXPECT_FALSE(alone_in_process_group(member)) << "it shares this test's group";
    ASSERT_EQ(setpgid(member, member), 0);
    EXPECT_TRUE(alone_in_process_group(member));
    go.close_out();
    int status = 0;
    ASSERT_EQ(waitpid(member, &status, 0), member);
}

}  // namespace
}  // namespace morvane::tools
