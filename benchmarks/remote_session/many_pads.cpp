// The many-pads run; see many_pads.h.
#include "many_pads.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "arrivals.h"
#include "paced_run.h"
#include "pipevc/pipevc_driver.h"
#include "watched_session.h"

namespace morvane::bench {
namespace {

// Every control line of the first pad ("input 0 ...") for each pad.
std::string for_every_pad(const std::string &lines, uint32_t pads) {
    // Each line is read as "input 0 REPORT". Everything from its second blank on is kept and
    // repeated once per pad with that pad's number. For "input 0 12 34" and 2 pads this gives
    // "input 0 12 34\ninput 1 12 34\n". A last line without a newline gets one.
    std::string all;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(at, end - at);
        const std::string report = line.substr(line.find(' ', line.find(' ') + 1));
        for (uint32_t pad = 0; pad < pads; ++pad)
            all += "input " + std::to_string(pad) + report + "\n";
        at = end + 1;
    }
    return all;
}

// Counts the reports with a nonzero arrival no later than `when`, where 0 means the report never
// arrived.
uint32_t arrived_by(const PacedRun &run, int64_t when) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < run.count(); ++i)
        count += run.arrived_at(i) != 0 && run.arrived_at(i) <= when;
    return count;
}

// The pad server: the only child of simpad-run, this process's child.
int server_pid() {
    // Looks through this process's children for the first one that has a child of its own, and
    // returns that grandchild. It returns -1 when none has one, and the printed server CPU is then
    // 0.
    for (int rig : children_of(getpid())) {
        const std::vector<int> servers = children_of(rig);
        if (!servers.empty())
            return servers.front();
    }
    return -1;
}

}  // namespace

int run_many_pads(uint32_t pads, uint32_t rate, uint32_t seconds) {
    morvane::e2e::SessionOptions options;
    options.debug_log = false;
    options.pads = static_cast<int>(pads);
    WatchedSession session(options);
    morvane::pipevc::set_channel_tap(nullptr);
    const std::vector<morvane_device *> listed = session->list();
    if (listed.size() < pads) {
        std::fprintf(stderr, "only %zu pads listed\n", listed.size());
        return 1;
    }
    // Every pad is opened so that every pad gets traffic in the server, but only the first gets a
    // callback and is read.
    for (morvane_device *pad : listed) morvane_open_device(pad);
    morvane_device *first = listed.front();
    morvane_register_input_callback(first, record_arrival);
    if (!session->wait_for_bulk())
        return 1;

    // Tags start at 1. With rate 100 and 10 seconds, the reports are tagged 1 to 1000 and the end
    // markers start at 1001.
    PacedRun run(1, rate * seconds);
    watch_arrivals(&run);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load() && morvane_device_read(first) == MORVANE_CODE_SUCCESS) {
        }
    });
    const int server = server_pid();
    // The run builds lines for pad 0 only. Here they are copied to every pad, and the final
    // newline is dropped before control gets them.
    auto send = [&](const std::string &lines) {
        const std::string all = for_every_pad(lines, pads);
        session->control(all.substr(0, all.size() - 1));
    };
    // Server CPU is measured over the push only, not over the quiet two seconds or the end
    // markers.
    const int64_t server_start = process_cpu_ns(server);
    const int64_t push_start = now_ns();
    run.push(rate, send);
    const int64_t push_end = now_ns();
    const int64_t server_ns = process_cpu_ns(server) - server_start;
    // Nothing more is pushed for two seconds, then end markers.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Counts arrivals up to two seconds after the last batch went out, before any end marker is
    // sent.
    const uint32_t within_two_seconds = arrived_by(run, push_end + 2'000'000'000);
    const bool ended =
        run.push_end(send, [&](int64_t wait_ns) { return wait_for_end_marker(run, wait_ns); });
    watch_arrivals(nullptr);
    const Figures figures = figures_of(run);

    std::printf(
        "%u pads, %u reports/s each for %u s, only the first pad read (bulk reads, one thread)\n",
        pads, rate, seconds);
    std::printf("  %8s %14s %8s %6s %6s %9s %9s %12s\n", "pushed", "by end + 2 s", "received",
                "lost", "late", "p50 ms", "p99 ms", "server CPU");
    // Server CPU as a share of the push's wall time: 0.5 s of CPU over a 10 s push prints 5%.
    std::printf("  %8u %14u %8u %6u %6u %9.1f %9.1f %11.0f%%%s\n", figures.pushed,
                within_two_seconds, figures.received, figures.lost, figures.late,
                figures.p50_us / 1000.0, figures.p99_us / 1000.0,
                server < 0 ? 0.0 : 100.0 * server_ns / (push_end - push_start),
                ended ? "" : "  (no end marker arrived)");
    // The same figures again as one key=value line, for tools that read the output.
    std::printf(
        "\nmany-pads pads=%u rate=%u pushed=%u by_end_plus_2s=%u received=%u lost=%u "
        "p50_ms=%.1f p99_ms=%.1f server_cpu_percent=%.0f\n",
        pads, rate, figures.pushed, within_two_seconds, figures.received, figures.lost,
        figures.p50_us / 1000.0, figures.p99_us / 1000.0,
        server < 0 ? 0.0 : 100.0 * server_ns / (push_end - push_start));
    // Closing every pad ends the read the thread may be waiting in, so the join can return.
    stop = true;
    for (morvane_device *pad : listed) morvane_close_device(pad);
    reader.join();
    session->end();
    return ended && figures.lost == 0 ? 0 : 1;
}

}  // namespace morvane::bench
