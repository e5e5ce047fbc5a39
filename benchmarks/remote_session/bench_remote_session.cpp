// The remote input path against the local one, through simpad-run: tagged
// pen reports pushed at a steady rate into a simulated pad through
// simpad-run's control pipe reach
//   remote: the pad server tandrel-remote-standalone (this library's Linux
//           driver) -> the channel -> the client library in this process,
//           with bulk reads, -> an input callback;
//   local:  a process of its own that opened the pad with this library's
//           Linux driver -> an input callback.
// Each rate runs in a session of its own on each path (an empty pipeline),
// local first, and ends with end markers, so a report not delivered before
// the marker that arrived is lost; one delivered more than a second after
// it was pushed is late. Per rate and path: reports pushed, received, lost,
// late, the latency from the push to the callback (p50, p99) and the CPU
// time per received report of the server, the client (the process with the
// callback, without this program's pushing thread) and simpad-run.
//
//   bench_remote_session [--seconds S] [--rates R,R,...] [--stages FOLDER] [--help]
//   bench_remote_session --pads N [--seconds S] [--rates R]
//
// --pads runs N pads at the first rate each, the client reading only the
// first (many_pads.h), instead of the comparison.
//
// The run is a job of its own (tools/common/child_run.h): SIGINT, SIGTERM,
// SIGHUP or SIGQUIT (one not ignored when the benchmark started) reaches it
// and the simpad-run processes it started once, they are waited for, the
// folders it made go, and the benchmark ends by the signal
// (interruption.h).
//
// --stages stamps every report on its way through the rig into files in a
// folder of the run's own inside FOLDER and prints where the time goes
// (stage_split.h); the run's folder goes when the run ends. Ends with one line per rate
// for scripts:
//   remote-session rate=R lost=N late=N p50_us=X p99_us=X server_cpu_us=X client_cpu_us=X
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arrivals.h"
#include "common/child_run.h"
#include "common/shown_text.h"
#include "count_option.h"
#include "interruption.h"
#include "local_path.h"
#include "many_pads.h"
#include "paced_run.h"
#include "pipevc/pipevc_driver.h"
#include "stage_split.h"
#include "watched_session.h"

namespace {

using namespace morvane::bench;

struct Options {
    uint32_t seconds = 2;
    std::vector<uint32_t> rates{1000, 2000, 5000, 10000, 15000, 20000};
    std::string stages;
    uint32_t pads = 1;
};

struct Result {
    Figures figures;
    double server_cpu_us = 0;
    double client_cpu_us = 0;
    double rig_cpu_us = 0;
    bool ok = false;
    StageSplit split;
};

// The file name of the program `pid` runs (simpad-run re-executes itself,
// so its process name is "exe").
std::string program_of(int pid) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return "";
    const std::string path(target, static_cast<size_t>(length));
    return path.substr(path.rfind('/') + 1);
}

double per_report_us(int64_t ns, uint32_t reports) {
    return ns < 0 || reports == 0 ? 0.0 : ns / 1000.0 / reports;
}

// One remote session: the server under simpad-run, bulk reads on, the pad
// open, one thread reading.
bool run_remote(uint32_t rate, PacedRun &run, Result &result) {
    morvane::e2e::SessionOptions options;
    options.debug_log = false;
    WatchedSession session(options);
    morvane::pipevc::set_channel_tap(nullptr);  // the tests' copy of the channel
    morvane_device *pad = session->list().at(0);
    morvane_open_device(pad);
    morvane_register_input_callback(pad, record_arrival);
    if (!session->wait_for_bulk())
        return false;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load() && morvane_device_read(pad) == MORVANE_CODE_SUCCESS) {
        }
    });
    int rig = -1;
    for (int child : children_of(getpid()))
        if (program_of(child) == "simpad-run")
            rig = child;
    const std::vector<int> servers = children_of(rig);
    const int server = servers.empty() ? -1 : servers.front();

    watch_arrivals(&run);
    const int64_t server_start = process_cpu_ns(server);
    const int64_t rig_start = process_cpu_ns(rig);
    const int64_t self_start = process_cpu_ns(getpid());
    const int64_t pusher_start = thread_cpu_ns();
    auto send = [&](const std::string &lines) {
        lines.back() == '\n' ? session->control(lines.substr(0, lines.size() - 1))
                             : session->control(lines);
    };
    run.push(rate, send);
    result.ok =
        run.push_end(send, [&](int64_t wait_ns) { return wait_for_end_marker(run, wait_ns); });
    const int64_t pusher = thread_cpu_ns() - pusher_start;
    const int64_t self = process_cpu_ns(getpid()) - self_start;
    const int64_t server_ns = process_cpu_ns(server) - server_start;
    const int64_t rig_ns = process_cpu_ns(rig) - rig_start;
    watch_arrivals(nullptr);

    result.figures = figures_of(run);
    result.server_cpu_us = per_report_us(server < 0 ? -1 : server_ns, result.figures.received);
    result.client_cpu_us = per_report_us(self - pusher, result.figures.received);
    result.rig_cpu_us = per_report_us(rig < 0 ? -1 : rig_ns, result.figures.received);
    stop = true;
    morvane_close_device(pad);  // ends the waiting read
    reader.join();
    session->end();
    return result.ok;
}

constexpr uint32_t kMaxSeconds = 600;
constexpr uint32_t kMaxRate = 100000;
constexpr size_t kMaxRates = 16;
constexpr uint32_t kMaxPads = 16;  // as many as simpad-run presents

constexpr const char *kUsage =
    "usage: bench_remote_session [--seconds S] [--rates R,R,...] [--stages FOLDER]\n"
    "       bench_remote_session --pads N [--seconds S] [--rates R]\n";

void help() {
    std::printf(
        "%s\n"
        "Pushes tagged pen reports at steady rates into a simulated pad and measures\n"
        "their way to an input callback, through the pad server (remote) and straight\n"
        "(local): reports lost and late, latency, CPU per report.\n"
        "\n"
        "  --seconds S         seconds each rate runs on each path, 1 to %u (default 2)\n"
        "  --rates R,R,...     reports a second, each 1 to %u, at most %zu rates\n"
        "                      (default 1000,2000,5000,10000,15000,20000)\n"
        "  --stages FOLDER     stamp every report on its way into FOLDER and print\n"
        "                      where the time goes (default: no stamps)\n"
        "  --pads N            instead of the comparison, N pads, 1 to %u, each push at\n"
        "                      the first rate and only the first is read (default 1)\n"
        "  --help              show this text\n"
        "\n"
        "SIGINT, SIGTERM, SIGHUP or SIGQUIT ends a run: the signal is passed on once\n"
        "to the run and the processes it started, which are waited for, the folders\n"
        "it made go, and it ends by that signal (a shell shows the status 128 and\n"
        "its number). A signal ignored when it started stays ignored.\n"
        "\n"
        "The exit status is 0 when the runs are done, 2 for a mistake in the options.\n",
        kUsage, kMaxSeconds, kMaxRate, kMaxRates, kMaxPads);
}

constexpr int kMistake = 2;

// How long the run has to end after a signal passed on to it: it waits up
// to 10 s for the simpad-run processes it started (interruption.cpp).
constexpr std::chrono::seconds kGrace{20};

// A mistake in the options: says what it is; the exit status.
int mistake(const std::string &what) {
    std::fprintf(stderr, "bench_remote_session: %s\n%s", what.c_str(), kUsage);
    return kMistake;
}

// Fills `options`; nothing to go on and run, else the exit status (after
// the help, or a mistake).
std::optional<int> parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            help();
            return 0;
        }
        if (word != "--seconds" && word != "--rates" && word != "--stages" && word != "--pads")
            return mistake("unknown option '" + morvane::tools::shown(word) + "'");
        if (i + 1 >= argc)
            return mistake(word + " needs a value");
        const std::string value = argv[++i];
        if (word == "--seconds") {
            if (!parse_count(value, kMaxSeconds, options.seconds))
                return mistake("--seconds needs a whole number from 1 to " +
                               std::to_string(kMaxSeconds) + ", not '" +
                               morvane::tools::shown(value) + "'");
        } else if (word == "--rates") {
            options.rates.clear();
            std::istringstream rates(value + ",");
            for (std::string rate; std::getline(rates, rate, ',');) {
                uint32_t parsed = 0;
                if (!parse_count(rate, kMaxRate, parsed) || options.rates.size() == kMaxRates)
                    return mistake("--rates needs up to " + std::to_string(kMaxRates) +
                                   " whole numbers from 1 to " + std::to_string(kMaxRate) +
                                   " separated by commas, not '" + morvane::tools::shown(value) +
                                   "'");
                options.rates.push_back(parsed);
            }
        } else if (word == "--pads") {
            if (!parse_count(value, kMaxPads, options.pads))
                return mistake("--pads needs a whole number from 1 to " + std::to_string(kMaxPads) +
                               ", not '" + morvane::tools::shown(value) + "'");
        } else {
            options.stages = value;
        }
    }
    return std::nullopt;
}

// The local reader that run_local starts under simpad-run:
// --local-reader BASE COUNT, the tags of the run it receives.
int local_reader(int argc, char **argv) {
    constexpr uint32_t kMostTag = UINT32_MAX;
    constexpr uint32_t kMostCount = kMaxRate * kMaxSeconds;
    uint32_t base = 0;
    uint32_t count = 0;
    if (argc == 4 && parse_count(argv[2], kMostTag, base) &&
        parse_count(argv[3], kMostCount, count))
        return local_reader_main(base, count);
    std::string values;
    for (int i = 2; i < argc; ++i) values += (i == 2 ? "" : " ") + std::string(argv[i]);
    return mistake("--local-reader needs a first tag from 1 to " + std::to_string(kMostTag) +
                   " and a count from 1 to " + std::to_string(kMostCount) + ", not '" +
                   morvane::tools::shown(values) + "'");
}

void print_row(const char *path, uint32_t rate, const Result &r) {
    std::printf("  %-7s %7u %8u %8u %6u %6u %9.1f %9.1f %10.2f %10.2f %10.2f%s\n", path, rate,
                r.figures.pushed, r.figures.received, r.figures.lost, r.figures.late,
                r.figures.p50_us, r.figures.p99_us, r.server_cpu_us, r.client_cpu_us, r.rig_cpu_us,
                r.ok ? "" : "  (no end marker arrived)");
}

void print_split(const char *path, uint32_t rate, const StageSplit &s) {
    std::printf("  %-7s %7u %8d %10.1f %10.1f %10.1f %12.1f %10.1f\n", path, rate, s.reports,
                s.pipe_us, s.node_us, s.read_us, s.application_us, s.total_us);
}

// The comparison of the paths at every rate; the exit status.
int compare(const Options &options) {
    RunStamps stamps;
    if (!options.stages.empty()) {
        std::string error;
        if (!stamps.make(options.stages, error))
            return mistake("--stages cannot write into '" + morvane::tools::shown(options.stages) +
                           "': " + error);
        setenv("MORVANE_STAGE_STAMPS", stamps.folder().c_str(), 1);
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';

    struct Row {
        uint32_t rate;
        Result local;
        Result remote;
    };
    std::vector<Row> rows;
    uint32_t next_base = 1;
    std::printf(
        "Pen reports pushed through simpad-run's control pipe -> the application's input "
        "callback; %u s per rate, each rate and path a session of its own\n",
        options.seconds);
    std::printf("  %-7s %7s %8s %8s %6s %6s %9s %9s %10s %10s %10s\n", "path", "rate/s", "pushed",
                "received", "lost", "late", "p50 us", "p99 us", "server", "client", "simpad-run");
    std::printf("  %-7s %7s %8s %8s %6s %6s %9s %9s %10s %10s %10s\n", "", "", "", "", "", "", "",
                "", "CPU us/rep", "CPU us/rep", "CPU us/rep");
    for (uint32_t rate : options.rates) {
        const uint32_t count = rate * options.seconds;
        Row row{rate, {}, {}};
        PacedRun local(next_base, count);
        next_base += count + 1000;
        ProcessCpu cpu;
        row.local.ok = run_local(self, rate, local, cpu);
        row.local.figures = figures_of(local);
        row.local.client_cpu_us = per_report_us(cpu.client_ns, row.local.figures.received);
        row.local.rig_cpu_us = per_report_us(cpu.rig_ns, row.local.figures.received);
        PacedRun remote(next_base, count);
        next_base += count + 1000;
        run_remote(rate, remote, row.remote);
        if (!options.stages.empty()) {
            row.local.split = split_of(local, stamps.folder());
            row.remote.split = split_of(remote, stamps.folder());
        }
        print_row("local", rate, row.local);
        print_row("remote", rate, row.remote);
        std::fflush(stdout);
        rows.push_back(row);
    }
    if (!options.stages.empty()) {
        std::printf(
            "\nWhere the time goes: medians in us of the reports stamped at every stage\n"
            "  %-7s %7s %8s %10s %10s %10s %12s %10s\n",
            "path", "rate/s", "reports", "pipe->pad", "pad->node", "node->read", "read->callback",
            "total");
        for (const Row &row : rows) {
            print_split("local", row.rate, row.local.split);
            print_split("remote", row.rate, row.remote.split);
        }
    }
    std::printf("\n");
    for (const Row &row : rows)
        std::printf(
            "local-input rate=%u lost=%u late=%u p50_us=%.1f p99_us=%.1f client_cpu_us=%.2f\n",
            row.rate, row.local.figures.lost, row.local.figures.late, row.local.figures.p50_us,
            row.local.figures.p99_us, row.local.client_cpu_us);
    for (const Row &row : rows)
        std::printf(
            "remote-session rate=%u lost=%u late=%u p50_us=%.1f p99_us=%.1f server_cpu_us=%.2f "
            "client_cpu_us=%.2f\n",
            row.rate, row.remote.figures.lost, row.remote.figures.late, row.remote.figures.p50_us,
            row.remote.figures.p99_us, row.remote.server_cpu_us, row.remote.client_cpu_us);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--local-reader") == 0)
        return local_reader(argc, argv);
    Options options;
    if (const std::optional<int> ended = parse(argc, argv, options))
        return *ended;
    morvane::tools::ChildRun run(kGrace);
    const int error = run.start([&] {
        interruption::watch(run.watched());
        const int status = options.pads > 1
                               ? run_many_pads(options.pads, options.rates.front(), options.seconds)
                               : compare(options);
        std::fflush(stdout);
        interruption::work_ended();
        return status;
    });
    if (error != 0) {
        std::fprintf(stderr, "bench_remote_session: cannot start the run: %s\n",
                     std::strerror(error));
        return 1;
    }
    run.wait();
    run.end_descendants();
    run.finish(run.end());
}
