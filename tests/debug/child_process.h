// Runs a piece of a test in a child process of its own, for what could end
// the process that runs it (a signal at its default action).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "support/slowdown.h"

namespace morvane::debug::testing {

// How a child process ended, and what it said on its standard error.
struct ChildEnd {
    int status = 0;  // as waitpid() gives it
    std::string said;
    bool in_time = true;  // false: it was killed, having taken too long
};

// Forks; the child runs `body` with its standard error sent to the parent,
// then exits with the status `body` answers (nothing else of the test runs
// there: body must not use GoogleTest's assertions). The parent waits for
// it, at most `native` stretched by the slowdown factor.
inline ChildEnd run_in_child(const std::function<int()> &body,
                             std::chrono::milliseconds native = std::chrono::seconds(20)) {
    ChildEnd end;
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) {
        end.status = -1;
        end.said = std::string("no pipe: ") + std::strerror(errno);
        return end;
    }
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(said[1], STDERR_FILENO);
        const int status = body();
        std::fflush(stderr);
        ::_exit(status);
    }
    ::close(said[1]);
    if (child < 0) {
        ::close(said[0]);
        end.status = -1;
        end.said = std::string("no child: ") + std::strerror(errno);
        return end;
    }
    const auto until = std::chrono::steady_clock::now() + morvane::testing::patience(native);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd ready{said[0], POLLIN, 0};
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            end.in_time = false;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[1024];
        const ssize_t got = ::read(said[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        end.said.append(buffer, static_cast<size_t>(got));
    }
    ::close(said[0]);
    while (::waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

// Whether the child exited, in time, with status 0.
inline bool exited_with_success(const ChildEnd &end) {
    return end.in_time && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

// The end of a child in words, for a failure message.
inline std::string describe(const ChildEnd &end) {
    if (!end.in_time)
        return "the child took too long and was killed";
    if (WIFSIGNALED(end.status))
        return "the child died of signal " + std::to_string(WTERMSIG(end.status)) + " (" +
               ::strsignal(WTERMSIG(end.status)) + ")";
    if (WIFEXITED(end.status))
        return "the child exited with status " + std::to_string(WEXITSTATUS(end.status));
    return "the child ended with wait status " + std::to_string(end.status);
}

}  // namespace morvane::debug::testing
