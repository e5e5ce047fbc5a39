#include "supervised_run.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace morvane::standin_sign {

namespace {

// Whether the tool was started with `signal` ignored (as a shell starts a
// background job of a script with SIGINT): such a signal is left alone.
bool ignored(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

Supervision::Supervision() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGINT);
    sigaddset(&held_, SIGTERM);
    sigaddset(&held_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &held_, &old_mask_);
    // The ends of the work's children are waited for here.
    signal(SIGCHLD, SIG_DFL);
}

Supervision::~Supervision() {
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void Supervision::end_with(int signal) {
    raise(signal);
}

RunEnd Supervision::run(const std::function<int()> &work) {
    RunEnd end;
    // What the work starts and leaves behind becomes this process's child,
    // so that the run ends only when all of it has ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::fflush(nullptr);
    const pid_t worker = fork();
    if (worker < 0) {
        end.error = errno;
        return end;
    }
    if (worker == 0) {
        setpgid(0, 0);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
        _exit(work());
    }
    // Either side may come first; the group must be there before a signal
    // is passed on to it.
    setpgid(worker, worker);
    const bool takes_interrupt = !ignored(SIGINT);
    const bool takes_termination = !ignored(SIGTERM);
    bool worker_ended = false;
    for (;;) {
        const int signal = sigwaitinfo(&held_, nullptr);
        if ((signal == SIGINT && takes_interrupt) || (signal == SIGTERM && takes_termination)) {
            if (end.interrupted == 0) {
                end.interrupted = signal;
                kill(-worker, signal);
            }
        }
        // Every child that has ended, each seen before it is collected: the
        // work's process group cannot be another's while the work is not.
        for (;;) {
            siginfo_t info{};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
                if (errno == EINTR)
                    continue;
                if (errno == ECHILD && worker_ended)
                    return end;
                break;
            }
            if (info.si_pid == 0)
                break;
            if (info.si_pid == worker) {
                kill(-worker, SIGKILL);
                worker_ended = true;
                if (info.si_code == CLD_EXITED)
                    end.status = info.si_status;
                else
                    end.killed_by = info.si_status;
            }
            while (waitpid(info.si_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

}  // namespace morvane::standin_sign
