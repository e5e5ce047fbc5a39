// The stopping signals as events; see interrupts.h.
#include "interrupts.h"

#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace morvane::simpad {

namespace {

// Only these three are watched. A signal missing from this list is never blocked here.
constexpr int kStopping[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

Interrupts::Interrupts() {
    sigemptyset(&watched_);
    for (const int number : kStopping) {
        struct sigaction action {};
        // A signal that is ignored at start, or whose action cannot be read, is left out of
        // watched_, so it stays as it was.
        if (sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            sigaddset(&watched_, number);
    }
    // Blocking comes first, so the signals stay queued for the descriptor and take() instead of
    // running their default action. The earlier mask is kept for the program.
    sigprocmask(SIG_BLOCK, &watched_, &mask_at_start_);
    fd_ = signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
}

Interrupts::~Interrupts() {
    if (fd_ >= 0)
        close(fd_);
}

bool Interrupts::pending() const {
    sigset_t waiting;
    if (sigpending(&waiting) != 0)
        return false;
    for (const int number : kStopping)
        if (sigismember(&watched_, number) && sigismember(&waiting, number))
            return true;
    return false;
}

std::optional<Interrupts::Signal> Interrupts::take() {
    // A zero timeout makes sigtimedwait only look, never wait. It returns -1 when nothing is
    // queued.
    const timespec now{0, 0};
    siginfo_t info{};
    const int number = sigtimedwait(&watched_, &info, &now);
    if (number <= 0)
        return std::nullopt;
    return Signal{number, info.si_code == SI_KERNEL};
}

}  // namespace morvane::simpad
