// The input path of one report: parse, button synthesis, delivery to one
// callback, free. A pad sends at most about a thousand reports a second;
// one iteration is one report, so the time column is the time per report.
// The last two put the Linux driver's read around it, on a pipe that keeps
// report boundaries as a hidraw node does, beside a bare poll and read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "device/device_attachments.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/region_table.h"
#include "drivers/linux/node_session.h"
#include "drivers/linux/real_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

morvane_error_code close_ok(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}

// A record opened by hand over five regions, slots 2 and 4 buttons, with
// one input callback.
class OpenRecord {
  public:
    // `driver` null: a driver that only closes.
    explicit OpenRecord(morvane_device_driver *driver = nullptr) {
        driver_.close_device = close_ok;
        device_.driver = driver != nullptr ? driver : &driver_;
        device_.display_info.region_count = 5;
        morvane::set_device_open(&device_, true);
        morvane::attachments::begin_open(&device_);
        morvane_device_region_info *table = morvane::regions::allocate_table(5);
        for (uint8_t i = 0; i < 5; ++i) {
            table[i].common.region_number = static_cast<uint8_t>(i + 1);
            table[i].common.region_type =
                (i == 1 || i == 3) ? MORVANE_REGION_TYPE_BUTTON : MORVANE_REGION_TYPE_CONTAINER;
        }
        morvane::attachments::attach_regions(&device_, table);
        morvane_register_input_callback(&device_, &OpenRecord::callback);
    }
    ~OpenRecord() {
        morvane_close_device(&device_);
        morvane::release_record(&device_);
    }
    morvane_device *get() { return &device_; }
    static uint64_t delivered;

  private:
    static void callback(morvane_device *, morvane_input_report *report, uint8_t id, uint8_t *,
                         uint32_t) {
        delivered += id + report->type.report_id;
    }
    morvane_device_driver driver_{};
    morvane_device device_{};
};

uint64_t OpenRecord::delivered = 0;

using Report = std::vector<uint8_t>;

void run(benchmark::State &state, const std::vector<Report> &cycle) {
    OpenRecord record;
    std::vector<Report> reports = cycle;
    size_t next = 0;
    for (auto _ : state) {
        Report &report = reports[next];
        morvane_get_driver_input_report(record.get(), report.data(), report.size());
        next = next + 1 == reports.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(OpenRecord::delivered);
    state.SetItemsProcessed(state.iterations());
}

// Pen coordinates (report 1).
void BM_Coordinate(benchmark::State &state) {
    run(state, {{1, 0x11, 0x10, 0x00, 0x20, 0x00}});
}

// Extended coordinates over the signing area and over buttons: plain 2,
// down 250, move 251, press 253.
void BM_ButtonScript(benchmark::State &state) {
    run(state, {{2, 1, 10, 0, 10, 0, 1},
                {2, 1, 10, 0, 10, 0, 2},
                {2, 1, 12, 0, 10, 0, 2},
                {2, 0, 12, 0, 10, 0, 4}});
}

// Parse and free alone, without delivery.
void BM_ParseOnly(benchmark::State &state) {
    OpenRecord record;
    std::array<uint8_t, 7> report = {2, 1, 10, 0, 10, 0, 1};
    for (auto _ : state) {
        morvane_input_report *parsed =
            morvane_parse_input_report(record.get(), report.data(), report.size());
        benchmark::DoNotOptimize(parsed);
        morvane_free_input_report(parsed);
    }
    state.SetItemsProcessed(state.iterations());
}

// A pipe in packet mode: one write, one read, as with a hidraw node.
struct ReportPipe {
    ReportPipe() {
        if (pipe2(fds, O_DIRECT | O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~ReportPipe() {
        if (fds[1] >= 0)
            close(fds[1]);
    }
    bool push(const std::array<uint8_t, 6> &report) const {
        return write(fds[1], report.data(), report.size()) == 6;
    }
    int fds[2];
};

constexpr std::array<uint8_t, 6> kCoordinate = {1, 0x11, 0x10, 0x00, 0x20, 0x00};

// The driver's one-poll read of a report waiting in the node, parsed and
// delivered: morvane_device_read on the "REAL" driver.
void BM_DriverReadOnPipe(benchmark::State &state) {
    ReportPipe pipe;
    OpenRecord record(&morvane_real_driver);
    // The session owns the read end; the record's close closes it.
    if (pipe.fds[0] < 0 || !morvane::real::start_session(record.get(), pipe.fds[0])) {
        state.SkipWithError("no pipe");
        return;
    }
    for (auto _ : state) {
        pipe.push(kCoordinate);
        morvane_device_read(record.get());
    }
    state.SetItemsProcessed(state.iterations());
}

// The same report with a bare poll and read: what every reader pays.
void BM_PollReadOnPipe(benchmark::State &state) {
    ReportPipe pipe;
    uint8_t buffer[512];
    for (auto _ : state) {
        pipe.push(kCoordinate);
        pollfd ready{pipe.fds[0], POLLIN, 0};
        poll(&ready, 1, 1000);
        benchmark::DoNotOptimize(read(pipe.fds[0], buffer, sizeof buffer));
    }
    close(pipe.fds[0]);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Coordinate);
BENCHMARK(BM_ButtonScript);
BENCHMARK(BM_ParseOnly);
BENCHMARK(BM_DriverReadOnPipe);
BENCHMARK(BM_PollReadOnPipe);
