// The interruption of the benchmark; see interruption.h.
#include "interruption.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/child_run.h"
#include "paced_run.h"

namespace morvane::bench::interruption {

namespace {

// How long a process the work started may take to end after the signal
// (simpad-run waits for its program, then removes its testbed) before it
// is killed.
constexpr int kGraceMs = 10'000;

// Held while something is made or undone, and by the interruption from its
// start to the end of the process.
std::mutex gate;
std::map<int, Undo> undos;  // by the order they were made in
int next_id = 0;
std::atomic<bool> interrupted{false};
sigset_t started_mask;  // the signal mask before watch()
sigset_t watched;       // the stopping signals
std::terminate_handler earlier_terminate = nullptr;

// Waits for every process this one started, which the signal reached with
// the whole group; one still there after the grace is killed.
void end_children() {
    const std::vector<int> children = children_of(getpid());
    for (const int child : children) {
        const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        if (ended >= 0) {
            pollfd wait{ended, POLLIN, 0};
            if (poll(&wait, 1, kGraceMs) == 0)
                kill(child, SIGKILL);
            close(ended);
        }
        // Another thread may have waited for it already.
        waitpid(child, nullptr, 0);
    }
}

[[noreturn]] void end_the_run(int signal_number) {
    interrupted = true;
    // The benchmark that would have passed the signal on is gone: the
    // system told the work alone.
    if (morvane::tools::tool_lost())
        kill(0, signal_number);
    gate.lock();  // never unlocked: nothing more is made or undone
    end_children();
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) undo->second();
    morvane::tools::end_by_signal(signal_number);
}

// Whether an interruption began or is about to: its signal may still wait
// for the watching thread.
bool interruption_coming() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (sigismember(&watched, signal_number) == 1 && sigismember(&pending, signal_number) == 1)
            return true;
    return interrupted;
}

// A thread that fails during an interruption (a server that the signal
// ended, a folder already removed) waits for the interruption to end the
// process instead of ending it first.
void on_terminate() {
    if (interruption_coming())
        for (;;) pause();
    if (earlier_terminate != nullptr)
        earlier_terminate();
    std::abort();
}

}  // namespace

void watch(const sigset_t &stops) {
    watched = stops;
    pthread_sigmask(SIG_BLOCK, &watched, &started_mask);
    pthread_atfork(nullptr, nullptr, [] { pthread_sigmask(SIG_SETMASK, &started_mask, nullptr); });
    earlier_terminate = std::set_terminate(on_terminate);
    std::thread([] {
        int signal_number = 0;
        while (sigwait(&watched, &signal_number) != 0) {
        }
        end_the_run(signal_number);
    }).detach();
}

void spawn_attributes(posix_spawnattr_t &attributes) {
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &started_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
}

int made(const std::function<Undo()> &make) {
    try {
        const std::lock_guard lock(gate);
        Undo undo = make();
        const int id = next_id++;
        if (undo)
            undos.emplace(id, std::move(undo));
        return id;
    } catch (...) {
        // Caught here so that the gate is free again for an interruption
        // before the failure goes on (and ends the process).
        throw;
    }
}

void undone(int id, const Undo &undo) {
    const std::lock_guard lock(gate);
    undos.erase(id);
    undo();
}

void work_ended() {
    gate.lock();  // never unlocked: the process ends
}

}  // namespace morvane::bench::interruption
