/*
 * Provides the input suites with a stub driver table, a device record opened by hand, and a
 * recorder for callback calls. HandRecord points its device at the stub table, so closing goes
 * through stub_close and bumps the close count. Recorder's two static callbacks copy each call
 * into one shared CallRecorder, tagging which callback made it. The close count and the recorder
 * are both cleared before each test through ResetBeforeEachTest registrations at the end of the
 * file.
 */
#include "input/input_test_support.h"

#include <algorithm>

#include "support/call_recorder.h"
#include "support/each_test_reset.h"

namespace morvane::testing {

namespace {

// One call, and whether second_callback made it.
struct Recorded {
    Delivered call;
    bool second = false;
};
CallRecorder<Recorded> recorded;
// Counts stub_close calls. It is read by StubDriver::closes and zeroed by StubDriver::reset.
int stub_closes = 0;

morvane_error_code stub_fail(morvane_device *) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code stub_close(morvane_device *) {
    ++stub_closes;
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code stub_report(morvane_device *, uint8_t *, size_t) {
    return MORVANE_CODE_ERROR;
}
morvane_error_code stub_list(morvane_device_driver *, morvane_device **devices) {
    *devices = nullptr;
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code stub_init() {
    return MORVANE_CODE_SUCCESS;
}
morvane_error_code stub_destroy(morvane_device_driver *) {
    return MORVANE_CODE_SUCCESS;
}
const char *stub_name() {
    return "STUB";
}
uint8_t stub_running() {
    return 0;
}
void stub_nothing() {}
morvane_error_code stub_free(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}

// Positional initialisation, so each entry must stay in the field order of morvane_device_driver.
// The 0 and nullptr slots leave those entries empty.
morvane_device_driver stub_table = {
    stub_init,   stub_destroy, stub_fail, stub_close,   stub_list,    stub_fail, stub_report,
    stub_report, stub_report,  stub_name, stub_running, stub_nothing, 0,         stub_nothing,
    nullptr,     stub_free,    nullptr,   nullptr,      nullptr,
};

Delivered copy_of(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                  uint8_t *buffer, uint32_t length) {
    Delivered call;
    call.device = device;
    call.report_id = report_id;
    call.report = *report;
    call.raw.assign(buffer, buffer + length);
    // Ids 250 to 253 are read through the button_down view. The region pointer is followed for its
    // number only when it is non-null.
    if (report_id >= 250 && report_id <= 253 && report->button_down.region != nullptr) {
        call.region = report->button_down.region;
        call.region_number = report->button_down.region->common.region_number;
    }
    return call;
}

}  // namespace

morvane_device_driver *StubDriver::table() {
    return &stub_table;
}
int StubDriver::closes() {
    return stub_closes;
}
void StubDriver::reset() {
    stub_closes = 0;
}

HandRecord::HandRecord(std::vector<morvane_region_type> slot_types)
    : slot_types_(std::move(slot_types)) {
    // Setting the stub driver makes close and free of this record go to the stub functions.
    device_.driver = StubDriver::table();
}

HandRecord::~HandRecord() {
    // Closes only if still open, so an explicit close() followed by destruction does not close
    // twice.
    if (device_is_open(&device_))
        close();
    release_record(&device_);
}

void HandRecord::open() {
    // The open flag is set before begin_open and the region table is attached last, in that order.
    device_.display_info.report_id = 100;
    device_.display_info.region_count = static_cast<uint8_t>(slot_types_.size());
    set_device_open(&device_, true);
    attachments::begin_open(&device_);
    morvane_device_region_info *table = regions::allocate_table(slot_types_.size());
    for (size_t i = 0; i < slot_types_.size(); ++i) {
        // Region numbers are 1-based, so three types give slots 1, 2 and 3. More than 255 types
        // wrap in the uint8_t count.
        table[i].common.region_number = static_cast<uint8_t>(i + 1);
        table[i].common.region_type = slot_types_[i];
    }
    attachments::attach_regions(&device_, table);
}

void HandRecord::close() {
    morvane_close_device(&device_);
}

void Recorder::callback(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                        uint8_t *buffer, uint32_t length) {
    recorded.record({copy_of(device, report, report_id, buffer, length), false});
}

void Recorder::second_callback(morvane_device *device, morvane_input_report *report,
                               uint8_t report_id, uint8_t *buffer, uint32_t length) {
    recorded.record({copy_of(device, report, report_id, buffer, length), true});
}

std::vector<Delivered> Recorder::calls() {
    std::vector<Delivered> calls;
    for (Recorded &entry : recorded.snapshot()) calls.push_back(std::move(entry.call));
    return calls;
}

std::vector<uint8_t> Recorder::ids() {
    std::vector<uint8_t> ids;
    for (const Recorded &entry : recorded.snapshot()) ids.push_back(entry.call.report_id);
    return ids;
}

// Indices refer to the combined call order. For example, callback, second_callback, callback gives
// {1}.
std::vector<int> Recorder::second_calls_order() {
    const std::vector<Recorded> entries = recorded.snapshot();
    std::vector<int> positions;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second)
            positions.push_back(static_cast<int>(i));
    return positions;
}

void Recorder::reset() {
    recorded.clear();
}

namespace {
// Static registrations that zero the close count and clear the recorder before every test.
const ResetBeforeEachTest reset_stub_driver(&StubDriver::reset);
const ResetBeforeEachTest reset_recorder(&Recorder::reset);
}  // namespace

}  // namespace morvane::testing
