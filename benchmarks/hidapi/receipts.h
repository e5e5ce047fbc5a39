// One measured run: when each report went into the node, when the
// application had it, and the receiving thread's CPU time.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace morvane::bench {

int64_t now_ns();         // CLOCK_MONOTONIC, the same clock in every process
int64_t thread_cpu_ns();  // CPU time of the calling thread

class Receipts {
  public:
    explicit Receipts(int reports);

    int reports() const { return static_cast<int>(sent_.size()); }
    // By the feeder: the time just before the report's write, or 0 for a
    // report the node had no room for (dropped, as the kernel drops it).
    void sent(int sequence, int64_t when) { sent_[sequence] = when; }
    // By the receiving thread, once per report the application got.
    void received(uint32_t sequence);
    int count() const { return count_.load(std::memory_order_acquire); }

    struct Summary {
        int reports = 0;
        int lost = 0;
        double p50_us = 0;
        double p99_us = 0;
        double max_us = 0;
        double cpu_us_per_report = 0;  // median, between consecutive reports
        double rate_per_s = 0;         // received reports over the runs' spans
    };
    // After the feeder ended and the receiver went quiet.
    Summary summary() const;

  private:
    std::vector<int64_t> sent_;
    std::vector<int64_t> received_;
    std::vector<int64_t> cpu_;  // the receiving thread's CPU time at each receipt
    std::atomic<int> count_{0};

    friend class Tally;
};

// The receipts of several runs of one side, pooled.
class Tally {
  public:
    void add(const Receipts &receipts);
    Receipts::Summary summary() const;

  private:
    std::vector<int64_t> latencies_;
    int reports_ = 0;
    int lost_ = 0;
    std::vector<int64_t> cpu_deltas_;  // from one report to the next
    int64_t span_ns_ = 0;              // first write to last receipt, per run
};

// The run the receiving threads record into; null between runs.
extern std::atomic<Receipts *> current_receipts;

// What a receiving thread calls with the sequence number it decoded.
inline void note_received(uint32_t sequence) {
    if (Receipts *receipts = current_receipts.load(std::memory_order_acquire))
        receipts->received(sequence);
}

}  // namespace morvane::bench
