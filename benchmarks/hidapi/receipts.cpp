// Receipts of one run; see receipts.h.
#include "receipts.h"

#include <time.h>

#include <algorithm>

namespace morvane::bench {

std::atomic<Receipts *> current_receipts{nullptr};

namespace {

int64_t clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double percentile(const std::vector<int64_t> &sorted, double fraction) {
    if (sorted.empty())
        return 0;
    const size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[index]) / 1000.0;
}

}  // namespace

int64_t now_ns() {
    return clock_ns(CLOCK_MONOTONIC);
}

int64_t thread_cpu_ns() {
    return clock_ns(CLOCK_THREAD_CPUTIME_ID);
}

Receipts::Receipts(int reports) : sent_(reports, 0), received_(reports, 0) {}

void Receipts::received(uint32_t sequence) {
    const int64_t when = now_ns();
    if (sequence >= received_.size() || received_[sequence] != 0)
        return;
    received_[sequence] = when;
    // Only the one receiving thread writes these.
    last_cpu_ = thread_cpu_ns();
    if (count_.load(std::memory_order_relaxed) == 0)
        first_cpu_ = last_cpu_;
    count_.fetch_add(1, std::memory_order_release);
}

Receipts::Summary Receipts::summary() const {
    Summary summary;
    summary.reports = reports();
    std::vector<int64_t> latencies;
    int64_t first_sent = 0;
    int64_t last_received = 0;
    for (size_t i = 0; i < sent_.size(); ++i) {
        if (sent_[i] != 0 && first_sent == 0)
            first_sent = sent_[i];
        if (sent_[i] == 0 || received_[i] == 0) {
            ++summary.lost;
            continue;
        }
        latencies.push_back(received_[i] - sent_[i]);
        last_received = std::max(last_received, received_[i]);
    }
    std::sort(latencies.begin(), latencies.end());
    summary.p50_us = percentile(latencies, 0.50);
    summary.p99_us = percentile(latencies, 0.99);
    summary.max_us = percentile(latencies, 1.0);
    const int got = count();
    if (got > 1)
        summary.cpu_us_per_report =
            static_cast<double>(last_cpu_ - first_cpu_) / 1000.0 / (got - 1);
    if (last_received > first_sent)
        summary.rate_per_s = static_cast<double>(latencies.size()) * 1e9 /
                             static_cast<double>(last_received - first_sent);
    return summary;
}

}  // namespace morvane::bench
