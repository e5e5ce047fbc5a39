// hidapi_side_by_side: the input path of this library beside hidapi's, on
// the same simulated hidraw node, in one run.
//
//   simpad-run -- hidapi_side_by_side [--short] [--runs N] [--only SIDE] [--save FILE]
//
// Reports are written into the pad's node as the kernel would hand them to
// hidraw; each side in turn opens the pad and receives them: latency (p50,
// p99) at 1000 reports a second and flat out, the highest paced rate it
// sustains without losing a report (rate_search.h; the whole search runs
// several times and each side's figure comes with its spread), and the CPU
// time of its receiving thread per report; then the time to list and to
// open the pad. Ratios are library / hidapi. --help describes the options
// (command_line.cpp).
#include <hidapi/hidapi.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "common/shown_text.h"
#include "morvane/morvane-device.h"
#include "node_feeder.h"
#include "open_timing.h"
#include "rate_figures.h"
#include "rate_search.h"
#include "receipts.h"
#include "save_file.h"
#include "sides.h"

namespace morvane::bench {

namespace {

const std::string kNode = "/dev/hidraw0";

struct SideResult {
    std::string name;
    Receipts::Summary paced;
    Receipts::Summary flat_out;
    std::vector<double> highest_rates;  // per second, no loss, one a search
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
                stop(*sides_[i]);
            }
        }
        std::vector<std::vector<double>> highest(sides_.size());
        for (int search = 0; search < settings_.searches; ++search) {
            std::vector<RateSearch> searches(sides_.size(), RateSearch(settings_.search));
            for (bool searching = true; searching;) {
                searching = false;
                for (size_t i = 0; i < sides_.size(); ++i) {
                    if (searches[i].done())
                        continue;
                    if (!try_rate(*sides_[i], searches[i]))
                        return false;
                    searching = searching || !searches[i].done();
                }
            }
            for (size_t i = 0; i < sides_.size(); ++i) highest[i].push_back(searches[i].highest());
        }
        results.clear();
        for (size_t i = 0; i < sides_.size(); ++i)
            results.push_back(
                {sides_[i]->name(), paced[i].summary(), flat_out[i].summary(), highest[i]});
        return true;
    }

  private:
    static bool start(Side &side) {
        if (side.start(kNode))
            return true;
        std::fprintf(stderr, "%s: cannot open %s\n", side.name(), kNode.c_str());
        return false;
    }

    // Once the side stopped, no receiving thread holds a run any more.
    void stop(Side &side) {
        side.stop();
        all_.clear();
    }

    // Opens the side and tries the search's next rate until the search
    // moves on: each try writes the rate's reports for a fixed time.
    bool try_rate(Side &side, RateSearch &search) {
        if (!start(side))
            return false;
        run(settings_.warm_up, 1000);
        const double rate = search.next();
        const int reports = static_cast<int>(std::lround(rate * settings_.try_seconds));
        while (!search.done() && search.next() == rate)
            search.record(run(reports, rate).summary().lost == 0);
        stop(side);
        return true;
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
    // Kept until the side stops: its receiving thread may still hold a
    // finished run.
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
        std::fprintf(out, "    highest rate without loss (medians) %s\n",
                     highest_rate_ratio(library.highest_rates, hidapi.highest_rates).c_str());
    }
}

void print_rates(std::FILE *out, const std::vector<SideResult> &results, const Settings &settings) {
    std::fprintf(out,
                 "\nHighest paced rate without loss, reports/s: median (least-most) of %d "
                 "search%s\n  (a rate holds when %d tries of %.1f s at it all lose nothing; the "
                 "node holds 64 unread reports)\n",
                 settings.searches, settings.searches == 1 ? "" : "es", settings.search.tries,
                 settings.try_seconds);
    for (const SideResult &result : results)
        std::fprintf(out, "  %-31s %s\n", result.name.c_str(),
                     highest_rate_figure(result.highest_rates, settings.search.first).c_str());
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
    Options options;
    if (const std::optional<int> status = parse_command_line(argc, argv, options))
        return *status;
    const Settings &settings = options.settings;
    std::vector<std::unique_ptr<Side>> sides;
    sides.push_back(library_read_until_done());
    sides.push_back(library_read_loop());
    sides.push_back(hidapi_read_loop());
    sides.push_back(bare_node_read_loop());
    if (!options.only.empty()) {
        std::erase_if(sides, [&](const std::unique_ptr<Side> &side) {
            return std::string(side->name()).rfind(options.only, 0) != 0;
        });
        if (sides.empty())
            return only_mistake(options.only);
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
        print_rates(out, results, settings);
        if (options.only.empty()) {
            print_ratios(out, results);
            print_open_times(out, times, settings.open_repeats);
        }
    };
    std::string save_error;
    if (ok) {
        report(stdout);
        if (!options.save.empty())
            save_error = save_file(options.save, report);
    }
    hid_exit();
    morvane_destroy();
    if (!save_error.empty()) {
        std::fprintf(stderr, "hidapi_side_by_side: cannot save the figures to '%s': %s\n",
                     morvane::tools::shown(options.save).c_str(), save_error.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
