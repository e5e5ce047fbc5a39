// hidapi_side_by_side: the input path of this library beside hidapi's, on
// the same simulated hidraw node, in one run.
//
//   simpad-run -- hidapi_side_by_side [--short] [--save FILE] [--only SIDE]
//
// Reports are written into the pad's node as the kernel would hand them to
// hidraw; each side in turn opens the pad and receives them: latency (p50,
// p99) at 1000 reports a second and flat out, the highest paced rate it
// sustains without losing a report, and the CPU time of its receiving
// thread per report; then the time to list and to open the pad. Ratios are
// library / hidapi. --short runs a few hundred reports per measurement,
// --save writes a copy of the figures to FILE, --only measures only the
// sides whose name starts with SIDE ("library", "hidapi", "bare").
#include <hidapi/hidapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "morvane/morvane-device.h"
#include "node_feeder.h"
#include "open_timing.h"
#include "receipts.h"
#include "sides.h"

namespace morvane::bench {

namespace {

const std::string kNode = "/dev/hidraw0";

struct Settings {
    int rounds = 5;             // each side measured in turn, this many times
    int reports = 1000;         // per latency run
    int search_reports = 3000;  // per step of the rate search
    int open_repeats = 15;
    int warm_up = 50;
};

struct SideResult {
    std::string name;
    Receipts::Summary paced;
    Receipts::Summary flat_out;
    double highest_rate = 0;  // per second, no loss
};

// Doubles the paced rate from 1000 a second until a report is lost, then
// halves the gap between the last rate without loss and the first with.
// A rate counts as lost only when three tries lost reports: a shared
// machine can stall a reader for longer than 64 reports now and then.
class RateSearch {
  public:
    bool done() const { return done_; }
    double next() const { return next_; }
    double highest() const { return good_; }
    void record(bool lost) {
        if (lost && ++failed_tries_ < kTries)
            return;  // the same rate again
        failed_tries_ = 0;
        (lost ? bad_ : good_) = next_;
        if (bad_ == 0) {
            next_ *= 2;
            done_ = next_ > 512000;
        } else if (good_ == 0 || halvings_++ == 4) {
            done_ = true;
        } else {
            next_ = (good_ + bad_) / 2;
        }
    }

  private:
    static constexpr int kTries = 3;
    double next_ = 1000;
    double good_ = 0;
    double bad_ = 0;
    int halvings_ = 0;
    int failed_tries_ = 0;
    bool done_ = false;
};

// The sides take turns on the node (each report reaches one reader only),
// so every measurement goes round all of them before the next one: a
// machine that gets busier slows every side alike.
class Bench {
  public:
    Bench(Settings settings, std::vector<std::unique_ptr<Side>> sides)
        : settings_(settings), feeder_(kNode), sides_(std::move(sides)) {}

    bool ready() const { return feeder_.ready(); }
    const std::string &error() const { return feeder_.error(); }

    bool measure(std::vector<SideResult> &results) {
        std::vector<Tally> paced(sides_.size()), flat_out(sides_.size());
        for (int round = 0; round < settings_.rounds; ++round) {
            for (size_t i = 0; i < sides_.size(); ++i) {
                if (!start(*sides_[i]))
                    return false;
                run(settings_.warm_up, 1000);
                paced[i].add(run(settings_.reports, 1000));
                flat_out[i].add(run(settings_.reports, 0));
                sides_[i]->stop();
            }
        }
        std::vector<RateSearch> searches(sides_.size());
        for (bool searching = true; searching;) {
            searching = false;
            for (size_t i = 0; i < sides_.size(); ++i) {
                if (searches[i].done())
                    continue;
                if (!start(*sides_[i]))
                    return false;
                run(settings_.warm_up, 1000);
                searches[i].record(
                    run(settings_.search_reports, searches[i].next()).summary().lost > 0);
                sides_[i]->stop();
                searching = searching || !searches[i].done();
            }
        }
        results.clear();
        for (size_t i = 0; i < sides_.size(); ++i)
            results.push_back({sides_[i]->name(), paced[i].summary(), flat_out[i].summary(),
                               searches[i].highest()});
        return true;
    }

  private:
    static bool start(Side &side) {
        if (side.start(kNode))
            return true;
        std::fprintf(stderr, "%s: cannot open %s\n", side.name(), kNode.c_str());
        return false;
    }

    // One run of `reports` at `per_second` (0: flat out) into the open side.
    const Receipts &run(int reports, double per_second) {
        all_.push_back(std::make_unique<Receipts>(reports));
        Receipts &receipts = *all_.back();
        current_receipts.store(&receipts, std::memory_order_release);
        const int written = feeder_.feed(receipts, per_second);
        settle(receipts, written);
        current_receipts.store(nullptr, std::memory_order_release);
        return receipts;
    }

    // Waits until every written report arrived, or nothing more arrives.
    static void settle(const Receipts &receipts, int written) {
        int seen = -1;
        auto quiet_since = std::chrono::steady_clock::now();
        while (receipts.count() < written) {
            if (receipts.count() != seen) {
                seen = receipts.count();
                quiet_since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quiet_since > std::chrono::seconds(1)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    Settings settings_;
    NodeFeeder feeder_;
    std::vector<std::unique_ptr<Side>> sides_;
    // Kept to the end: a receiving thread may still hold a finished run.
    std::vector<std::unique_ptr<Receipts>> all_;
};

double ratio(double library, double hidapi) {
    return hidapi > 0 ? library / hidapi : 0;
}

void print_latency(std::FILE *out, const char *title, const std::vector<SideResult> &results,
                   Receipts::Summary SideResult::*which) {
    std::fprintf(out, "\n%s\n", title);
    std::fprintf(out, "  %-31s %7s %5s %9s %9s %9s %10s %9s\n", "side", "reports", "lost", "p50 us",
                 "p99 us", "max us", "CPU us/rep", "rate/s");
    for (const SideResult &result : results) {
        const Receipts::Summary &s = result.*which;
        std::fprintf(out, "  %-31s %7d %5d %9.1f %9.1f %9.1f %10.2f %9.0f\n", result.name.c_str(),
                     s.reports, s.lost, s.p50_us, s.p99_us, s.max_us, s.cpu_us_per_report,
                     s.rate_per_s);
    }
}

void print_ratios(std::FILE *out, const std::vector<SideResult> &results) {
    const SideResult &hidapi = results[2];
    const SideResult &node = results[3];
    std::fprintf(out,
                 "\nRatios library / hidapi (and time above the bare node, us: library, hidapi)\n");
    for (size_t i = 0; i < 2; ++i) {
        const SideResult &library = results[i];
        std::fprintf(out, "  %s\n", library.name.c_str());
        const struct {
            const char *name;
            Receipts::Summary SideResult::*which;
        } runs[] = {{"1000/s  ", &SideResult::paced}, {"flat out", &SideResult::flat_out}};
        for (const auto &run : runs) {
            const Receipts::Summary &l = library.*run.which;
            const Receipts::Summary &h = hidapi.*run.which;
            const Receipts::Summary &n = node.*run.which;
            std::fprintf(
                out, "    %s p50 %.3f (%+.1f, %+.1f)  p99 %.3f  CPU/report %.3f (%+.2f, %+.2f)\n",
                run.name, ratio(l.p50_us, h.p50_us), l.p50_us - n.p50_us, h.p50_us - n.p50_us,
                ratio(l.p99_us, h.p99_us), ratio(l.cpu_us_per_report, h.cpu_us_per_report),
                l.cpu_us_per_report - n.cpu_us_per_report,
                h.cpu_us_per_report - n.cpu_us_per_report);
        }
        std::fprintf(out, "    highest rate without loss %.3f\n",
                     ratio(library.highest_rate, hidapi.highest_rate));
    }
}

void print_rates(std::FILE *out, const std::vector<SideResult> &results, int reports) {
    std::fprintf(out,
                 "\nHighest paced rate without loss over %d reports (the node holds 64 unread "
                 "reports)\n",
                 reports);
    for (const SideResult &result : results)
        std::fprintf(out, "  %-31s %9.0f reports/s\n", result.name.c_str(), result.highest_rate);
}

void print_open_times(std::FILE *out, const OpenTimes &t, int repeats) {
    std::fprintf(out, "\nList and open, median of %d (ms)\n", repeats);
    std::fprintf(out, "  %-31s list %8.3f  open %8.3f\n", "library", t.library_list,
                 t.library_open);
    std::fprintf(out,
                 "    open = driver's open %.3f + start-up pause %.3f + attachment reads %.3f\n",
                 t.library_driver_open, t.library_startup_pause, t.library_attachment_reads);
    std::fprintf(out, "  %-31s list %8.3f  open %8.3f\n", "hidapi", t.hidapi_list, t.hidapi_open);
    std::fprintf(out, "  ratios library / hidapi: list %.2f, open %.2f, driver's open alone %.2f\n",
                 ratio(t.library_list, t.hidapi_list), ratio(t.library_open, t.hidapi_open),
                 ratio(t.library_driver_open, t.hidapi_open));
}

}  // namespace

}  // namespace morvane::bench

int main(int argc, char **argv) {
    using namespace morvane::bench;
    Settings settings;
    std::string only;  // profiling aid: measure the one side whose name starts so
    std::string save;  // a copy of the figures
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            settings.rounds = 1;
            settings.reports = 300;
            settings.search_reports = 300;
            settings.open_repeats = 3;
            settings.warm_up = 20;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            save = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: simpad-run -- hidapi_side_by_side [--short] "
                         "[--only library|hidapi|bare] [--save FILE]\n");
            return 2;
        }
    }
    std::vector<std::unique_ptr<Side>> sides;
    sides.push_back(library_read_until_done());
    sides.push_back(library_read_loop());
    sides.push_back(hidapi_read_loop());
    sides.push_back(bare_node_read_loop());
    if (!only.empty()) {
        std::erase_if(sides, [&](const std::unique_ptr<Side> &side) {
            return std::string(side->name()).rfind(only, 0) != 0;
        });
        if (sides.empty())
            return 2;
    }
    Bench bench(settings, std::move(sides));
    if (!bench.ready()) {
        std::fprintf(stderr, "hidapi_side_by_side: %s\n", bench.error().c_str());
        return 1;
    }
    morvane_init();
    hid_init();
    std::vector<SideResult> results;
    OpenTimes times;
    const bool ok =
        bench.measure(results) && measure_open_times(kNode, settings.open_repeats, times);
    const auto report = [&](std::FILE *out) {
        std::fprintf(out,
                     "Input path on %s: report 1 (6 bytes) written into the node -> the "
                     "application has it; %d x %d reports per side and load\n",
                     kNode.c_str(), settings.rounds, settings.reports);
        print_latency(out, "At 1000 reports/s", results, &SideResult::paced);
        print_latency(out, "Flat out (the writer waits for room, nothing is dropped)", results,
                      &SideResult::flat_out);
        print_rates(out, results, settings.search_reports);
        if (only.empty()) {
            print_ratios(out, results);
            print_open_times(out, times, settings.open_repeats);
        }
    };
    if (ok) {
        report(stdout);
        if (std::FILE *file = save.empty() ? nullptr : std::fopen(save.c_str(), "w")) {
            report(file);
            std::fclose(file);
        }
    }
    hid_exit();
    morvane_destroy();
    return ok ? 0 : 1;
}
