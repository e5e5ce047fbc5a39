// The paced runs; see paced_run.h.
#include "paced_run.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/pad_commands.h"

namespace morvane::bench {

namespace {

// Any clock's time as one int64 of nanoseconds, or -1 when clock_gettime fails.
int64_t cpu_ns(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An absolute deadline on the monotonic clock, retried after a signal, keeps the loop's own cost
// from adding drift. For example, 1'500'000'000 becomes 1 s and 500'000'000 ns.
void sleep_until(int64_t when) {
    const timespec until{static_cast<time_t>(when / 1'000'000'000),
                         static_cast<long>(when % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// A pen report for pad 0 that carries the tag in its coordinate, ending in a newline.
std::string line_of(uint32_t tag) {
    return testing::input_command(0, testing::tagged_coordinate(tag)) + "\n";
}

}  // namespace

int64_t now_ns() {
    return cpu_ns(CLOCK_MONOTONIC);
}

PacedRun::PacedRun(uint32_t base, uint32_t count)
    : base_(base), count_(count), pushed_(count, 0), arrived_(count, 0) {}

void PacedRun::push(uint32_t rate, const std::function<void(const std::string &)> &send) {
    // The pauses between reports stay short: no timer slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // rate must be nonzero. For example, rate 1000 gives a period of 1'000'000 ns.
    const int64_t period = 1'000'000'000 / rate;
    // The first report is due 1 ms from now, and every later one is due relative to that start.
    const int64_t start = now_ns() + 1'000'000;
    uint32_t sent = 0;
    std::string batch;
    while (sent < count_) {
        sleep_until(start + sent * period);
        const int64_t now = now_ns();
        batch.clear();
        const uint32_t first = sent;
        // Every report due by now goes in this batch. If the sleep overran by 2.5 periods, three
        // lines go out together.
        for (; sent < count_ && start + sent * period <= now; ++sent)
            batch += line_of(base_ + sent);
        // All lines of a batch share one push time, taken before send, so the cost of send counts
        // as latency.
        for (uint32_t i = first; i < sent; ++i) pushed_[i] = now;
        send(batch);
    }
}

bool PacedRun::push_end(const std::function<void(const std::string &)> &send,
                        const std::function<bool(int64_t wait_ns)> &ended) {
    // 300 tries at 100 ms each bound the wait near 30 s. markers_ keeps growing across calls, so
    // each try sends a marker with a new tag.
    for (int tries = 0; tries < 300; ++tries) {
        send(line_of(base_ + count_ + markers_++));
        if (ended(100'000'000))
            return true;
    }
    return false;
}

// Tags below base are ignored, and only a report's first arrival is kept. Any tag at or past base
// + count sets ended_ with release order, for ended() to read.
bool PacedRun::arrived(uint32_t tag, int64_t when) {
    if (tag < base_)
        return false;
    if (tag - base_ >= count_) {
        ended_.store(true, std::memory_order_release);
        return true;
    }
    if (arrived_[tag - base_] == 0)
        arrived_[tag - base_] = when;
    return false;
}

// Reports that never arrived count only as lost. Percentiles take sorted index p × (n − 1),
// truncated: with 101 latencies, p99 is index 99. The figures are in microseconds.
Figures figures_of(const PacedRun &run) {
    Figures figures;
    figures.pushed = run.count();
    std::vector<int64_t> latencies;
    for (uint32_t i = 0; i < run.count(); ++i) {
        if (run.arrived_at(i) == 0)
            continue;
        const int64_t latency = run.arrived_at(i) - run.pushed_at(i);
        latencies.push_back(latency);
        if (latency > kLateNs)
            ++figures.late;
    }
    figures.received = static_cast<uint32_t>(latencies.size());
    figures.lost = figures.pushed - figures.received;
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[static_cast<size_t>(p * static_cast<double>(latencies.size() - 1))] /
                         1000.0;
    };
    figures.p50_us = percentile(0.50);
    figures.p99_us = percentile(0.99);
    return figures;
}

// Gives -1 when no CPU clock can be had for pid, for example for -1.
int64_t process_cpu_ns(int pid) {
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) != 0)
        return -1;
    return cpu_ns(clock);
}

int64_t thread_cpu_ns() {
    return cpu_ns(CLOCK_THREAD_CPUTIME_ID);
}

// Scans /proc. Entries whose names are not numbers give atoi 0 and are skipped.
std::vector<int> children_of(int parent) {
    std::vector<int> children;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    while (dirent *entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // pid (comm) state ppid ...: the name may hold blanks and parentheses.
        const size_t name_end = text.rfind(')');
        if (name_end == std::string::npos)
            continue;
        // After the last ')' come the state and then the parent's pid.
        std::istringstream rest(text.substr(name_end + 1));
        std::string state;
        int ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}

}  // namespace morvane::bench
