// A tool's child, run as a job-control shell runs a foreground job; see
// child_run.h.
#include "child_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "descendants.h"

namespace morvane::tools {

namespace {

constexpr int kStopping[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How often the end of a run looks again for processes left, while some
// are there.
constexpr int kLookAgainMs = 20;

// The tool a child started with a function was started by (0 elsewhere).
pid_t tool_of_child = 0;

bool ignored_at(const struct sigaction &action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Collects every ended child but `keep`, without waiting.
void collect_ended_but(pid_t keep) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0 ||
            info.si_pid == keep)
            return;
        waitpid(info.si_pid, nullptr, 0);
    }
}

}  // namespace

ChildRun::ChildRun(std::chrono::milliseconds grace) : grace_(grace), tool_(getpid()) {
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, nullptr, &actions_at_start_[signal]);
    sigemptyset(&watched_);
    sigemptyset(&passed_on_);
    for (const int signal : kStopping)
        if (!ignored_at(actions_at_start_[signal]))
            sigaddset(&watched_, signal);
    held_ = watched_;
    sigaddset(&held_, SIGCHLD);
    sigset_t blocked = held_;
    // Blocked, a write to the terminal while the child's group has it goes
    // through instead of stopping the tool.
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, &mask_at_start_);
    // Waiting for the child needs SIGCHLD not ignored; a broken pipe is an
    // error of the tool's own writes, not its end.
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    fd_ = signalfd(-1, &held_, SFD_NONBLOCK | SFD_CLOEXEC);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0 && tcgetpgrp(terminal) == getpgrp())
        terminal_ = terminal;
    else if (terminal >= 0)
        close(terminal);
}

ChildRun::~ChildRun() {
    take_terminal_back();
    if (fd_ >= 0)
        close(fd_);
    if (terminal_ >= 0)
        close(terminal_);
}

int ChildRun::start_child(const std::function<void()> &in_child) {
    // Nothing is handled in the child until its actions and mask are those
    // of the tool's start.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        if (terminal_ >= 0)
            tcsetpgrp(terminal_, getpid());
        const int death =
            ignored_at(actions_at_start_[SIGTERM]) ? SIGKILL : static_cast<int>(SIGTERM);
        prctl(PR_SET_PDEATHSIG, death);
        if (fd_ >= 0)
            close(fd_);
        if (terminal_ >= 0)
            close(terminal_);
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP)
                sigaction(signal, &actions_at_start_[signal], nullptr);
        tool_of_child = tool_;
        // The tool may have died before it could be told.
        if (getppid() != tool_)
            end_by_signal(death);
        in_child();
        _exit(127);
    }
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child < 0)
        return error;
    // Either side may come first; the group must be there before a signal
    // is passed on to it.
    setpgid(child, child);
    if (terminal_ >= 0)
        tcsetpgrp(terminal_, child);
    child_ = child;
    ended_ = false;
    return 0;
}

int ChildRun::start(char **argv) {
    // The child says through this pipe why it could not start the program;
    // it closes on its own when the program starts.
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0)
        return errno;
    const int error = start_child([&] {
        close(told[0]);
        sigprocmask(SIG_SETMASK, &mask_at_start_, nullptr);
        execvp(argv[0], argv);
        const int failure = errno;
        (void)!write(told[1], &failure, sizeof failure);
        _exit(127);
    });
    close(told[1]);
    if (error != 0) {
        close(told[0]);
        return error;
    }
    int failure = 0;
    ssize_t got = 0;
    while ((got = read(told[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(told[0]);
    if (got != static_cast<ssize_t>(sizeof failure))
        return 0;
    take_terminal_back();
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return failure != 0 ? failure : ENOEXEC;
}

int ChildRun::start(const std::function<int()> &work) {
    return start_child([&] {
        sigprocmask(SIG_SETMASK, &mask_at_start_, nullptr);
        const int status = work();
        std::fflush(nullptr);
        _exit(status);
    });
}

bool ChildRun::interrupt_pending() const {
    sigset_t waiting;
    if (sigpending(&waiting) != 0)
        return false;
    for (const int signal : kStopping)
        if (sigismember(&watched_, signal) == 1 && sigismember(&waiting, signal) == 1)
            return true;
    return false;
}

void ChildRun::step() {
    const timespec now_only{0, 0};
    int signal = 0;
    while ((signal = sigtimedwait(&held_, nullptr, &now_only)) > 0) {
        if (signal == SIGCHLD)
            continue;
        if (first_signal_ == 0)
            first_signal_ = signal;
        if (child_ > 0 && !ended_)
            pass_on(signal);
    }
    follow_child();
    if (passed_ && !ended_ && !killed_ && grace_left_ms() == 0) {
        kill(-child_, SIGKILL);
        killed_ = true;
    }
}

void ChildRun::pass_on(int signal) {
    // A signal sent both to the tool and to its group (as timeout does) may
    // come twice: the child has it once.
    if (sigismember(&passed_on_, signal) == 1)
        return;
    sigaddset(&passed_on_, signal);
    kill(-child_, signal);
    if (!passed_) {
        passed_ = true;
        deadline_ = std::chrono::steady_clock::now() + grace_;
    }
}

void ChildRun::follow_child() {
    collect_ended_but(child_);
    if (child_ <= 0 || ended_)
        return;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child_), &info, WSTOPPED | WCONTINUED | WNOHANG) != 0 ||
            info.si_pid == 0)
            break;
        if (info.si_code == CLD_STOPPED)
            stopped(info.si_status);
    }
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
        status_ = status;
        ended_ = true;
        take_terminal_back();
    }
}

void ChildRun::stopped(int signal) {
    take_terminal_back();
    // The tool stops as its child did (with SIGSTOP where that signal was
    // not left to its default action), and goes on when continued.
    const bool same = (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) &&
                      !ignored_at(actions_at_start_[signal]) &&
                      actions_at_start_[signal].sa_handler == SIG_DFL;
    const int own = same ? signal : static_cast<int>(SIGSTOP);
    sigset_t just;
    sigset_t before;
    sigemptyset(&just);
    sigaddset(&just, own);
    sigprocmask(SIG_UNBLOCK, &just, &before);
    raise(own);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // Continued: in the foreground (fg) the child's group has the terminal
    // again; in the background (bg) it runs without it.
    if (terminal_ >= 0 && tcgetpgrp(terminal_) == getpgrp())
        tcsetpgrp(terminal_, child_);
    kill(-child_, SIGCONT);
}

void ChildRun::take_terminal_back() {
    if (terminal_ >= 0 && child_ > 0 && tcgetpgrp(terminal_) == child_)
        tcsetpgrp(terminal_, getpgrp());
}

void ChildRun::wait() {
    for (step(); !ended(); step()) {
        pollfd ready{fd_, POLLIN, 0};
        poll(&ready, 1, fd_ >= 0 ? grace_left_ms() : kLookAgainMs);
    }
}

int ChildRun::grace_left_ms() const {
    if (!passed_ || killed_)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void ChildRun::end_descendants() {
    const auto deadline = std::chrono::steady_clock::now() + grace_;
    std::set<pid_t> told;
    for (;;) {
        follow_child();
        const std::vector<pid_t> left = live_descendants(tool_);
        if (left.empty() && ended()) {
            collect_ended_but(0);
            siginfo_t info{};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
                break;
        }
        const bool over = std::chrono::steady_clock::now() >= deadline;
        for (const pid_t pid : left) {
            if (over)
                kill(pid, SIGKILL);
            else if (told.insert(pid).second) {
                kill(pid, SIGTERM);
                kill(pid, SIGCONT);  // a stopped one takes it only when it goes on
            }
        }
        pollfd ready{fd_, POLLIN, 0};
        poll(&ready, 1, kLookAgainMs);
        // A stopping signal now changes nothing but the tool's own end.
        const timespec now_only{0, 0};
        int signal = 0;
        while ((signal = sigtimedwait(&held_, nullptr, &now_only)) > 0)
            if (signal != SIGCHLD && first_signal_ == 0)
                first_signal_ = signal;
    }
}

ChildRun::End ChildRun::end() const {
    if (killed_)
        return {0, first_signal_};
    if (child_ > 0 && WIFSIGNALED(status_))
        return {0, WTERMSIG(status_)};
    if (child_ <= 0 || !passed_) {
        // A stopping signal that came before the start or after the end.
        if (first_signal_ != 0)
            return {0, first_signal_};
        if (child_ <= 0)
            return {1, 0};
    }
    return {WIFEXITED(status_) ? WEXITSTATUS(status_) : 1, 0};
}

void ChildRun::finish(End end) {
    take_terminal_back();
    std::fflush(nullptr);
    if (end.signal != 0)
        end_by_signal(end.signal);
    std::exit(end.status);
}

bool tool_lost() {
    return tool_of_child != 0 && getppid() != tool_of_child;
}

void end_by_signal(int signal) {
    // The end a signal brings, with no core file left behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace morvane::tools
