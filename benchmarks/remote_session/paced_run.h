// One measured run of the remote session benchmark: tagged pen reports
// pushed at a steady rate through a simpad-run control pipe, the time each
// was pushed and the time it reached the application, and the figures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane::bench {

int64_t now_ns();  // CLOCK_MONOTONIC, the same in every process

// A report delivered more than this after it was pushed is late.
constexpr int64_t kLateNs = 1'000'000'000;

class PacedRun {
  public:
    // Reports tagged `base` ... `base + count - 1`; tags from `base + count`
    // on are end markers.
    PacedRun(uint32_t base, uint32_t count);

    uint32_t base() const { return base_; }
    uint32_t count() const { return count_; }

    // Pushes the reports at `rate` a second, each line when it is due (lines
    // that fell behind go together), through `send`, which writes control
    // lines into the pipe.
    void push(uint32_t rate, const std::function<void(const std::string &)> &send);
    // Pushes an end marker every 100 ms until `ended()` says one arrived,
    // at most 30 s. Every report pushed before the marker that arrived has
    // then arrived or is lost: the path keeps the order of one pad's reports.
    bool push_end(const std::function<void(const std::string &)> &send,
                  const std::function<bool(int64_t wait_ns)> &ended);

    // From the application's input callback: the report with `tag` arrived
    // now. True for an end marker.
    bool arrived(uint32_t tag, int64_t when);
    void set_arrival(uint32_t index, int64_t when) { arrived_[index] = when; }
    bool ended() const { return ended_.load(std::memory_order_acquire); }

    int64_t pushed_at(uint32_t index) const { return pushed_[index]; }
    int64_t arrived_at(uint32_t index) const { return arrived_[index]; }

  private:
    uint32_t base_;
    uint32_t count_;
    uint32_t markers_ = 0;
    std::vector<int64_t> pushed_;
    std::vector<int64_t> arrived_;
    std::atomic<bool> ended_{false};
};

struct Figures {
    uint32_t pushed = 0;
    uint32_t received = 0;
    uint32_t lost = 0;  // never delivered
    uint32_t late = 0;  // delivered after kLateNs
    double p50_us = 0;
    double p99_us = 0;
};
Figures figures_of(const PacedRun &run);

// The CPU time of process `pid` (all its threads, those ended included) in
// nanoseconds, or -1.
int64_t process_cpu_ns(int pid);
// The CPU time of the calling thread in nanoseconds.
int64_t thread_cpu_ns();
// The processes whose parent is `parent`.
std::vector<int> children_of(int parent);

}  // namespace morvane::bench
