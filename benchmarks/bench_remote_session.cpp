// The remote input path: pen reports pushed into a simulated pad (through
// simpad-run's control pipe) at a chosen rate travel through the pad
// server, the channel and the client's bulk reads to an input callback.
// Each run pushes two seconds of reports at its rate; the counters give
// the reports lost and the latency from the push to the callback (p50,
// p99, in microseconds; simpad-run looks at its pipe every 2 ms, which is
// part of the figure). The highest rate with lost == 0 is the highest
// sustained zero-loss rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/remote_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using morvane::e2e::Bytes;

constexpr auto kRunTime = std::chrono::seconds(2);
constexpr auto kDrainTime = std::chrono::seconds(2);

struct Run {
    std::vector<Clock::time_point> pushed;
    std::vector<Clock::time_point> arrived;
    std::atomic<uint32_t> received{0};
    uint32_t base = 0;
};
std::atomic<Run *> current{nullptr};

void on_input(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw, uint32_t length) {
    Run *run = current.load();
    const uint32_t tag = morvane::e2e::tag_of(Bytes(raw, raw + length));
    if (run == nullptr || tag < run->base || tag - run->base >= run->arrived.size())
        return;
    run->arrived[tag - run->base] = Clock::now();
    run->received.fetch_add(1);
}

// One session for every run: started once, bulk reads on, pad open, one
// thread reading.
class Session {
  public:
    Session() {
        morvane::e2e::SessionOptions options;
        options.debug_log = false;
        session_ = std::make_unique<morvane::e2e::RemoteSession>(options);
        pad_ = session_->list().at(0);
        morvane_open_device(pad_);
        morvane_register_input_callback(pad_, on_input);
        session_->wait_for_bulk();
        reader_ = std::thread([this] {
            while (!stop_.load() && morvane_device_read(pad_) == MORVANE_CODE_SUCCESS) {
            }
        });
    }
    ~Session() {
        stop_ = true;
        // The close ends the waiting read.
        morvane_close_device(pad_);
        reader_.join();
        session_->end();
    }
    morvane::e2e::RemoteSession &get() { return *session_; }

  private:
    std::unique_ptr<morvane::e2e::RemoteSession> session_;
    morvane_device *pad_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

Session &session() {
    static Session instance;
    return instance;
}

void BM_RemoteInput(benchmark::State &state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    Session &s = session();
    static uint32_t next_base = 1;
    for (auto _ : state) {
        const auto count = static_cast<uint32_t>(rate * kRunTime.count());
        auto run = std::make_unique<Run>();
        run->base = next_base;
        next_base += count;
        run->pushed.resize(count);
        run->arrived.assign(count, Clock::time_point{});
        current = run.get();
        const auto start = Clock::now();
        uint32_t sent = 0;
        while (sent < count) {
            const auto due = std::min<uint64_t>(
                count, (Clock::now() - start) / std::chrono::microseconds(1) * rate / 1000000 + 1);
            std::string batch;
            const auto now = Clock::now();
            for (; sent < due; ++sent) {
                run->pushed[sent] = now;
                batch += morvane::e2e::input_command(
                    0, morvane::e2e::tagged_coordinate(run->base + sent));
                batch += '\n';
            }
            if (!batch.empty()) {
                batch.pop_back();
                s.get().control(batch);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto deadline = Clock::now() + kDrainTime;
        while (run->received.load() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        current = nullptr;
        std::vector<double> latency;
        for (uint32_t i = 0; i < count; ++i)
            if (run->arrived[i] != Clock::time_point{})
                latency.push_back(
                    std::chrono::duration<double, std::micro>(run->arrived[i] - run->pushed[i])
                        .count());
        std::sort(latency.begin(), latency.end());
        auto percentile = [&](double p) {
            return latency.empty() ? 0.0 : latency[static_cast<size_t>(p * (latency.size() - 1))];
        };
        state.counters["rate"] = rate;
        state.counters["lost"] = count - static_cast<double>(latency.size());
        state.counters["p50_us"] = percentile(0.50);
        state.counters["p99_us"] = percentile(0.99);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_RemoteInput)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(5000)
    ->Arg(7500)
    ->Arg(10000)
    ->Arg(15000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
