/*
 * Converts what the library delivers to the callbacks into ReceivedInput and ReceivedHotplug
 * values, kept in one process-wide Received recorder that tests query or wait on.
 * HidrawTest::SetUp installs the sleep counter, builds a testbed, clears the recorder and starts
 * the library. TearDown frees every chain list() handed out before morvane_destroy, then checks
 * each pad's violations unless allowed, drops the testbed and restores the read wait. open() finds
 * a node's record by path in a fresh list.
 */
#include "hidraw/hidraw_fixture.h"

#include <thread>

#include "drivers/linux/real_driver.h"
#include "support/sim_fixture.h"
#include "support/slowdown.h"

namespace morvane::hidraw {

namespace {

// The calls of one kind, in the order they came.
template <typename Kind, typename Calls>
std::vector<Kind> of_kind(const Calls &calls) {
    std::vector<Kind> found;
    // std::get_if yields null for the other alternative, so those calls are skipped and the rest
    // keep their arrival order.
    for (const auto &call : calls)
        if (const Kind *kind = std::get_if<Kind>(&call))
            found.push_back(*kind);
    return found;
}

}  // namespace

void Received::add(ReceivedInput input) {
    calls_.record(input);
}

void Received::add(ReceivedHotplug event) {
    calls_.record(std::move(event));
}

std::vector<ReceivedInput> Received::inputs() const {
    return of_kind<ReceivedInput>(calls_.snapshot());
}

std::vector<ReceivedHotplug> Received::hotplugs() const {
    return of_kind<ReceivedHotplug>(calls_.snapshot());
}

void Received::clear() {
    calls_.clear();
}

bool Received::wait_for(const std::function<bool(const Received &)> &ready,
                        std::chrono::milliseconds limit) const {
    // `ready` is given the whole recorder, so one condition can combine inputs() and hotplugs().
    return calls_.wait_until([&] { return ready(*this); }, limit);
}

Received &received() {
    // One recorder for the whole process, shared by every test, which is why SetUp clears it.
    static Received instance;
    return instance;
}

void record_input(morvane_device *, morvane_input_report *report, uint8_t report_id, uint8_t *,
                  uint32_t) {
    // Report kinds not handled below keep x, y and region at 0.
    ReceivedInput input{report_id, 0, 0, 0};
    switch (report_id) {
        case 1:
            input.x = report->coordinate.x;
            input.y = report->coordinate.y;
            break;
        case 2:
            input.x = report->extended_coordinate.x;
            input.y = report->extended_coordinate.y;
            input.region = report->extended_coordinate.region;
            break;
        case 250:
        case 251:
        case 252:
        case 253:
            input.x = report->button_down.x;
            input.y = report->button_down.y;
            // A button report without a region record is recorded as region 0.
            input.region = report->button_down.region != nullptr
                               ? report->button_down.region->common.region_number
                               : 0;
            break;
        default:
            break;
    }
    received().add(input);
}

void record_hotplug(morvane_hotplug_type type, const char *path) {
    received().add(ReceivedHotplug{type, path != nullptr ? path : ""});
}

std::vector<uint8_t> pen(uint16_t x, uint16_t y) {
    // Coordinates go in low byte first; pen(300, 20) gives 01 01 2c 01 14 00.
    return {1,
            1,
            static_cast<uint8_t>(x),
            static_cast<uint8_t>(x >> 8),
            static_cast<uint8_t>(y),
            static_cast<uint8_t>(y >> 8)};
}

bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + morvane::testing::patience(limit);
    // The condition is tested before the deadline, so one that already holds returns true even
    // when the limit has passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::chrono::milliseconds at_once() {
    return morvane::testing::patience(std::chrono::milliseconds(500));
}

void HidrawTest::SetUp() {
    sim::SleepCounter::install();  // the open's 100 ms start-up sleeps
    testbed = std::make_unique<HidrawTestbed>();
    received().clear();  // the callbacks of the test before
    morvane_init();
    log.start(MORVANE_DEBUG_LEVEL_INFO);
}

void HidrawTest::TearDown() {
    // Chains are freed while the library still runs; morvane_destroy comes after.
    for (morvane_device *chain : chains_) morvane_free_device_list(chain);
    chains_.clear();
    morvane_destroy();
    log.stop();
    if (!violations_allowed_) {
        for (const auto &node : testbed->nodes()) {
            const auto violations = node->pad().violations();
            // The streamed message is built only when the expectation fails, so front() is never
            // reached on an empty list.
            EXPECT_TRUE(violations.empty()) << node->path() << ": " << violations.front();
        }
    }
    testbed.reset();
    // Back to 1000 ms, the wait that tests such as Concurrency lower to 200.
    real::set_read_wait_ms_for_tests(1000);
    sim::SleepCounter::uninstall();
}

SimNode &HidrawTest::attach(const sim::Profile &profile, NodeOptions options) {
    return testbed->attach(std::make_shared<sim::SimPad>(profile), std::move(options));
}

std::vector<morvane_device *> HidrawTest::list() {
    morvane_device *chain = nullptr;
    EXPECT_EQ(morvane_list_devices(&chain), MORVANE_CODE_SUCCESS);
    // An empty listing gives no chain to keep and no records.
    if (chain != nullptr)
        chains_.push_back(chain);
    std::vector<morvane_device *> records;
    for (morvane_device *record = chain; record != nullptr; record = record->next)
        records.push_back(record);
    return records;
}

morvane_device *HidrawTest::open(const SimNode &node) {
    for (morvane_device *record : list()) {
        // Records are matched to the node by path; if no record matches, the test fails and null
        // is returned.
        if (node.path() != record->path)
            continue;
        EXPECT_EQ(morvane_open_device(record), MORVANE_CODE_SUCCESS) << morvane_get_last_error();
        return record;
    }
    ADD_FAILURE() << node.path() << " is not listed";
    return nullptr;
}

}  // namespace morvane::hidraw
