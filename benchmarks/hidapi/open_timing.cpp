// List and open times; see open_timing.h.
#include "open_timing.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/sleep_hook.h"
#include "library_pad.h"
#include "morvane/morvane-driver.h"
#include "receipts.h"

namespace morvane::bench {

namespace {

// Holds the sleep time counted through the hook since it was last reset to 0.
std::atomic<int64_t> slept_ns{0};

// Sleeps for real, and counts it.
void counting_sleep(unsigned microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    // This adds the requested microseconds, not the time actually slept.
    slept_ns += int64_t{microseconds} * 1000;
}

double median_ms(std::vector<int64_t> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // With an even count this takes the upper middle sample; for example, with 4 samples it takes
    // index 2. It then converts nanoseconds to milliseconds.
    return static_cast<double>(samples[samples.size() / 2]) / 1e6;
}

// Nanoseconds that `work` took; false from `work` is passed through `ok`.
template <typename Work>
int64_t timed(bool &ok, Work work) {
    const int64_t start = now_ns();
    // The work runs even when ok is already false, and once false, ok stays false.
    ok = work() && ok;
    return now_ns() - start;
}

}  // namespace

bool measure_open_times(const std::string &node, int repeats, OpenTimes &times) {
    std::vector<int64_t> library_list, library_open, driver_open, pause, hidapi_list, hidapi_open;
    bool ok = true;
    // The hook stays installed for the whole loop and is removed afterwards, so later sleeps are
    // neither counted nor routed here.
    morvane::set_sleep_hook(counting_sleep);
    for (int i = 0; i < repeats && ok; ++i) {
        LibraryPad pad;
        // A failed find still records its time, then stops the loop, so that sample is part of the
        // median.
        library_list.push_back(timed(ok, [&] { return pad.find(node); }));
        if (!ok)
            break;
        morvane_device *device = pad.device();
        // The driver's open alone, then the whole open.
        driver_open.push_back(
            timed(ok, [&] { return device->driver->open_device(device) == MORVANE_CODE_SUCCESS; }));
        device->driver->close_device(device);
        // The counter is reset right before the full open, so pause holds only what that open
        // slept.
        slept_ns = 0;
        library_open.push_back(
            timed(ok, [&] { return morvane_open_device(device) == MORVANE_CODE_SUCCESS; }));
        pause.push_back(slept_ns.load());
        pad.release();

        // Vendor and product 0 list every HID device, and an empty result (null) counts as a
        // failure.
        hidapi_list.push_back(timed(ok, [] {
            hid_device_info *all = hid_enumerate(0, 0);
            hid_free_enumeration(all);
            return all != nullptr;
        }));
        hid_device *opened = nullptr;
        hidapi_open.push_back(timed(ok, [&] {
            opened = hid_open_path(node.c_str());
            return opened != nullptr;
        }));
        // The handle is closed only when the open succeeded. A failure has already cleared ok,
        // which ends the loop.
        if (opened != nullptr)
            hid_close(opened);
    }
    morvane::set_sleep_hook(nullptr);
    times.library_list = median_ms(library_list);
    times.library_open = median_ms(library_open);
    times.library_driver_open = median_ms(driver_open);
    times.library_startup_pause = median_ms(pause);
    // This is a difference of medians, not a median of differences, so it can be negative. For
    // example, 12 − 3 − 5 = 4 ms.
    times.library_attachment_reads =
        times.library_open - times.library_driver_open - times.library_startup_pause;
    times.hidapi_list = median_ms(hidapi_list);
    times.hidapi_open = median_ms(hidapi_open);
    return ok;
}

}  // namespace morvane::bench
