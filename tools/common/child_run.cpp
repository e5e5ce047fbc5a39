// A tool's child, run as a job-control shell runs a foreground job; see
// child_run.h.
#include "child_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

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
    sigaddset(&held_, SIGCONT);
    if (!ignored_at(actions_at_start_[SIGTSTP]))
        sigaddset(&held_, SIGTSTP);
    sigset_t blocked = held_;
    // Blocked, a write to the terminal while the child's group has it goes
    // through instead of stopping the tool, and so does taking it back.
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, &mask_at_start_);
    // Waiting for the child needs SIGCHLD not ignored; a broken pipe is an
    // error of the tool's own writes, not its end.
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    fd_ = signalfd(-1, &held_, SFD_NONBLOCK | SFD_CLOEXEC);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    terminal_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

ChildRun::~ChildRun() {
    take_terminal_back();
    if (fd_ >= 0)
        close(fd_);
    if (terminal_ >= 0)
        close(terminal_);
}

int ChildRun::start_child(const std::function<void()> &in_child, bool executes) {
    // A stopping signal that came first keeps the child from starting.
    step();
    if (interrupted())
        return 0;
    // Whether the tool is a job of its own is known only now: the members
    // of a pipeline join its group after it starts.
    own_job_ = terminal_ >= 0 && alone_in_process_group(tool_);
    // Nothing is handled in the child until its actions and mask are those
    // of the tool's start.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Between here and the program's start nothing a preload library
        // may wrap (open, close, read, write, ioctl...) is called: a lock
        // another thread of the tool held at the fork would hold the child
        // for ever. The tool's descriptors are closed on exec.
        setpgid(0, 0);
        const int death =
            ignored_at(actions_at_start_[SIGTERM]) ? SIGKILL : static_cast<int>(SIGTERM);
        prctl(PR_SET_PDEATHSIG, death);
        if (!executes) {
            close(fd_);
            close(terminal_);
        }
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
    // is passed on to it or the terminal handed to it.
    setpgid(child, child);
    child_ = child;
    ended_ = false;
    if (own_job_)
        give_terminal();
    return 0;
}

int ChildRun::start(char **argv) {
    // The child says through this pipe why it could not start the program;
    // it closes on its own when the program starts.
    int told[2];
    if (pipe2(told, O_CLOEXEC | O_NONBLOCK) != 0)
        return errno;
    const int error = start_child(
        [&] {
            sigprocmask(SIG_SETMASK, &mask_at_start_, nullptr);
            execvp(argv[0], argv);
            const int failure = errno;
            // Not write(): a preload library may wrap it.
            (void)!syscall(SYS_write, told[1], &failure, sizeof failure);
            _exit(127);
        },
        true);
    close(told[1]);
    if (error != 0 || child_ <= 0) {
        close(told[0]);
        return error;
    }
    // The start is waited for with the signals: the child may be stopped,
    // or the tool, before the program has started.
    int failure = 0;
    ssize_t got = -1;
    while (got < 0) {
        pollfd waits[] = {{told[0], POLLIN, 0}, {fd_, POLLIN, 0}};
        poll(waits, 2, fd_ >= 0 ? grace_left_ms() : kLookAgainMs);
        step();
        got = read(told[0], &failure, sizeof failure);
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            got = 0;
    }
    close(told[0]);
    if (got != static_cast<ssize_t>(sizeof failure))
        return 0;
    take_terminal_back();
    wait();
    child_ = -1;
    ended_ = false;
    return failure != 0 ? failure : ENOEXEC;
}

int ChildRun::start(const std::function<int()> &work) {
    return start_child(
        [&] {
            sigprocmask(SIG_SETMASK, &mask_at_start_, nullptr);
            const int status = work();
            std::fflush(nullptr);
            _exit(status);
        },
        false);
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
    // A stop of the tool may come in either: what waited meanwhile is seen
    // to after it.
    do take_signals();
    while (follow_child());
    if (passed_ && !ended_ && !killed_ && grace_left_ms() == 0) {
        kill(-child_, SIGKILL);
        killed_ = true;
    }
}

void ChildRun::take_signals() {
    const timespec now_only{0, 0};
    int signal = 0;
    // The lowest number first: a SIGHUP that came with a SIGCONT is passed on
    // before the child goes on.
    while ((signal = sigtimedwait(&held_, nullptr, &now_only)) > 0) {
        if (signal == SIGCHLD)
            continue;
        if (signal == SIGCONT) {
            continued();
            continue;
        }
        if (signal == SIGTSTP) {
            tool_stopped();
            continue;
        }
        if (first_signal_ == 0)
            first_signal_ = signal;
        if (child_ > 0 && !ended_)
            pass_on(signal);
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

bool ChildRun::follow_child() {
    collect_ended_but(child_);
    if (child_ <= 0 || ended_)
        return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child_), &info, WSTOPPED | WCONTINUED | WNOHANG) == 0 &&
        info.si_pid == child_ && info.si_code == CLD_STOPPED)
        return child_stopped(info.si_status);
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
        const bool held = child_has_terminal();
        take_terminal_back();
        status_ = status;
        ended_ = true;
        // Killed by the terminal's Ctrl-C or Ctrl-\ while it held a terminal
        // lent inside a script: the script hears it too, as it would have.
        if (held && !own_job_ && WIFSIGNALED(status) &&
            (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT) &&
            sigismember(&watched_, WTERMSIG(status)) == 1) {
            sigaddset(&passed_on_, WTERMSIG(status));
            kill(0, WTERMSIG(status));
        }
    }
    return false;
}

bool ChildRun::child_stopped(int signal) {
    if ((signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU) || terminal_ < 0)
        return false;  // not the terminal's: the tool waits for its continue
    const pid_t foreground = tcgetpgrp(terminal_);
    if (foreground == child_) {
        // Stopped at the terminal: so is the job the terminal came from.
        take_terminal_back();
        stop_tool(signal, true);
        return true;
    }
    if (signal == SIGTSTP)
        return false;  // sent by another process
    if (foreground == getpgrp()) {
        // It asks for the terminal its job has.
        tcsetpgrp(terminal_, child_);
        kill(-child_, SIGCONT);
        return false;
    }
    // A background job asking for the terminal stops.
    stop_tool(signal, false);
    return true;
}

void ChildRun::tool_stopped() {
    take_terminal_back();
    if (child_ > 0 && !ended_)
        kill(-child_, SIGTSTP);
    stop_tool(SIGTSTP, false);
}

void ChildRun::stop_tool(int signal, bool whole_group) {
    // The tool stops as asked (with SIGSTOP where that signal was not left
    // to its default action), and goes on when continued.
    const bool same =
        !ignored_at(actions_at_start_[signal]) && actions_at_start_[signal].sa_handler == SIG_DFL;
    const int own = same ? signal : static_cast<int>(SIGSTOP);
    sigset_t just;
    sigset_t before;
    sigemptyset(&just);
    sigaddset(&just, own);
    sigprocmask(SIG_UNBLOCK, &just, &before);
    if (whole_group)
        kill(0, own);
    else
        raise(own);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // Continued, its SIGCONT waits to be taken. Without one the stop did not
    // happen (an orphaned group is not stopped): the child goes on now.
    sigset_t waiting;
    if (sigpending(&waiting) != 0 || sigismember(&waiting, SIGCONT) != 1)
        continued();
}

void ChildRun::continued() {
    if (child_ <= 0 || ended_)
        return;
    // In the foreground (fg) the child's group has the terminal again; in
    // the background (bg) it runs without it.
    if (own_job_)
        give_terminal();
    kill(-child_, SIGCONT);
}

void ChildRun::give_terminal() {
    if (terminal_ < 0 || child_ <= 0 || ended_ || tcgetpgrp(terminal_) != getpgrp())
        return;
    // SIGTTOU at its default: a tool sent to the background since is stopped
    // instead of taking the terminal from the job that has it now.
    struct sigaction default_action {};
    struct sigaction before_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGTTOU, &default_action, &before_action);
    sigset_t just;
    sigset_t before;
    sigemptyset(&just);
    sigaddset(&just, SIGTTOU);
    sigprocmask(SIG_UNBLOCK, &just, &before);
    tcsetpgrp(terminal_, child_);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTTOU, &before_action, nullptr);
}

bool ChildRun::child_has_terminal() const {
    return terminal_ >= 0 && child_ > 0 && tcgetpgrp(terminal_) == child_;
}

void ChildRun::take_terminal_back() {
    if (child_has_terminal())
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
    // The descendants told to end, with the pidfds that hold them (-2 where
    // the kernel has none).
    std::map<pid_t, int> told;
    const auto send = [](pid_t pid, int pidfd, int signal) {
        if (pidfd >= 0)
            signal_through(pidfd, signal);
        else
            kill(pid, signal);
    };
    const auto forget = [&](std::map<pid_t, int>::iterator held) {
        if (held->second >= 0)
            close(held->second);
        return told.erase(held);
    };
    for (;;) {
        follow_child();
        const std::vector<pid_t> left = live_descendants(tool_);
        if (left.empty() && ended()) {
            collect_ended_but(0);
            siginfo_t info{};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
                break;
        }
        // A pid no longer listed, or listed again after its process ended,
        // is another process's now.
        for (auto held = told.begin(); held != told.end();) {
            pollfd gone{held->second, POLLIN, 0};
            if (!std::binary_search(left.begin(), left.end(), held->first) ||
                (held->second >= 0 && poll(&gone, 1, 0) > 0))
                held = forget(held);
            else
                ++held;
        }
        const bool over = std::chrono::steady_clock::now() >= deadline;
        for (const pid_t pid : left) {
            auto held = told.find(pid);
            if (held == told.end()) {
                const int pidfd = open_descendant(tool_, pid);
                if (pidfd == -1)
                    continue;
                held = told.emplace(pid, pidfd).first;
                if (!over) {
                    send(pid, pidfd, SIGTERM);
                    send(pid, pidfd, SIGCONT);  // a stopped one takes it only when it goes on
                }
            }
            if (over)
                send(pid, held->second, SIGKILL);
        }
        pollfd ready{fd_, POLLIN, 0};
        poll(&ready, 1, kLookAgainMs);
        // A stopping signal now changes nothing but the tool's own end.
        take_signals();
    }
    for (auto held = told.begin(); held != told.end();) held = forget(held);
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
