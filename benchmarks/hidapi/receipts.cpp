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
    // Whole seconds and nanoseconds joined into one count of nanoseconds.
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Takes the value at index floor(fraction × (n − 1)) of the sorted nanoseconds, in microseconds:
// 0.99 of 100 values reads index 98, and 1.0 the largest. Empty gives 0.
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

Receipts::Receipts(int reports) : sent_(reports, 0), received_(reports, 0), cpu_(reports, 0) {}

void Receipts::received(uint32_t sequence) {
    // Read first, so the checks below add nothing to the measured latency.
    const int64_t when = now_ns();
    // A sequence out of range, or one already received, is dropped; 0 marks a report not yet
    // received.
    if (sequence >= received_.size() || received_[sequence] != 0)
        return;
    received_[sequence] = when;
    cpu_[sequence] = thread_cpu_ns();
    // Release pairs with the acquire in count(), so a reader that sees the count also sees the
    // times stored before it.
    count_.fetch_add(1, std::memory_order_release);
}

Receipts::Summary Receipts::summary() const {
    Tally tally;
    tally.add(*this);
    return tally.summary();
}

void Tally::add(const Receipts &receipts) {
    reports_ += receipts.reports();
    int64_t first_sent = 0;
    int64_t last_received = 0;
    for (size_t i = 0; i < receipts.sent_.size(); ++i) {
        const int64_t sent = receipts.sent_[i];
        const int64_t received = receipts.received_[i];
        if (sent != 0 && first_sent == 0)
            first_sent = sent;
        // Lost covers both a report the node had no room for, sent as 0, and one that never
        // arrived.
        if (sent == 0 || received == 0) {
            ++lost_;
            continue;
        }
        latencies_.push_back(received - sent);
        last_received = std::max(last_received, received);
    }
    // A run with nothing received adds no span.
    if (last_received > first_sent)
        span_ns_ += last_received - first_sent;
    // A report and the one before it, both received by one thread: the
    // CPU time of one report's wait, read and delivery.
    for (size_t i = 1; i < receipts.cpu_.size(); ++i)
        if (receipts.cpu_[i] != 0 && receipts.cpu_[i - 1] != 0 &&
            receipts.received_[i] >= receipts.received_[i - 1])
            cpu_deltas_.push_back(receipts.cpu_[i] - receipts.cpu_[i - 1]);
}

Receipts::Summary Tally::summary() const {
    Receipts::Summary summary;
    summary.reports = reports_;
    summary.lost = lost_;
    std::vector<int64_t> sorted = latencies_;
    std::sort(sorted.begin(), sorted.end());
    summary.p50_us = percentile(sorted, 0.50);
    summary.p99_us = percentile(sorted, 0.99);
    summary.max_us = percentile(sorted, 1.0);
    std::vector<int64_t> deltas = cpu_deltas_;
    std::sort(deltas.begin(), deltas.end());
    summary.cpu_us_per_report = percentile(deltas, 0.50);
    // Received reports over the summed spans: 3000 over 3 s gives 1000/s; no span leaves the rate
    // 0.
    if (span_ns_ > 0)
        summary.rate_per_s =
            static_cast<double>(sorted.size()) * 1e9 / static_cast<double>(span_ns_);
    return summary;
}

}  // namespace morvane::bench
