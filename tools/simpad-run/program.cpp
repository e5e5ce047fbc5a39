// The program simpad-run runs; see program.h.
#include "program.h"

#include <errno.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/shown_text.h"

extern char **environ;

namespace morvane::simpad {

// Until the spawn succeeds, child_ stays -1 and fd_ stays -1, so a failed start leaves started()
// false and nothing to close or wait for; the mask applies only to the child.
Program::Program(char **argv, const sigset_t &mask) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "simpad-run: cannot start %s: %s\n", tools::shown(argv[0]).c_str(),
                     std::strerror(error));
        return;
    }
    child_ = child;
    // Where the pidfd_open call fails, its -1 is stored, so fd() answers -1.
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
}

Program::~Program() {
    if (fd_ >= 0)
        close(fd_);
}

bool Program::ended() {
    if (!ended_ && child_ > 0) {
        const pid_t found = waitpid(child_, &status_, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended rather than
        // being asked about forever.
        ended_ = found == child_ || (found < 0 && errno == ECHILD);
    }
    return ended_;
}

void Program::pass_on(int signal) {
    // Until it is waited for, an ended program keeps its process id: the
    // signal cannot reach another process.
    if (ended())
        return;
    kill(child_, signal);
    // Only the first signal sets the deadline; later ones do not extend the grace.
    if (passed_ == 0) {
        passed_ = signal;
        deadline_ = std::chrono::steady_clock::now() + kGrace;
    }
}

int Program::grace_left_ms() const {
    if (passed_ == 0)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // Rounding up keeps 0.3 ms left as 1 rather than 0; a passed deadline gives 0.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void Program::kill_when_grace_is_over() {
    if (passed_ == 0 || grace_left_ms() > 0 || ended())
        return;
    kill(child_, SIGKILL);
    killed_ = true;
    wait_for_end();
}

void Program::wait_for_end() {
    while (!ended_) {
        const pid_t found = waitpid(child_, &status_, 0);
        // Only EINTR retries; any other failure ends the loop so it cannot spin.
        ended_ = found == child_ || (found < 0 && errno != EINTR);
    }
}

int Program::exit_status() const {
    // A killed program reports the first signal passed, not SIGKILL: SIGTERM (15) gives 143.
    if (killed_)
        return 128 + passed_;
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_))
        return 128 + WTERMSIG(status_);
    return 1;
}

}  // namespace morvane::simpad
