// libFuzzer target: arbitrary bytes through the input path of an open
// record whose legacy region table mixes buttons with other regions.
//
// The input is a sequence of raw reports, each preceded by its length byte;
// a length byte of 0 closes the record and opens it again, so the button
// state machine also meets closes in the middle of a press.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/device_attachments.h"
#include "device/device_open_flag.h"
#include "device/region_table.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

constexpr morvane_region_type kSlots[] = {MORVANE_REGION_TYPE_CONTAINER, MORVANE_REGION_TYPE_BUTTON,
                                          MORVANE_REGION_TYPE_LINE, MORVANE_REGION_TYPE_BUTTON,
                                          MORVANE_REGION_TYPE_NULL};
constexpr size_t kSlotCount = sizeof kSlots / sizeof kSlots[0];

morvane_error_code close_ok(morvane_device *) {
    return MORVANE_CODE_SUCCESS;
}

morvane_device_driver fuzz_driver = {};

morvane_device record{};

void open_record() {
    morvane::set_device_open(&record, true);
    morvane::attachments::begin_open(&record);
    morvane_device_region_info *table = morvane::regions::allocate_table(kSlotCount);
    for (size_t i = 0; i < kSlotCount; ++i) {
        table[i].common.region_number = static_cast<uint8_t>(i + 1);
        table[i].common.region_type = kSlots[i];
    }
    morvane::attachments::attach_regions(&record, table);
}

const morvane_device_region_info *current_table() {
    return morvane::regions::current_table(&record);
}

// Reads every byte of what it is given; a button event must point into the
// record's table.
volatile uint8_t sink;

void touch_everything(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                      uint8_t *buffer, uint32_t length) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(report);
    for (size_t i = 0; i < sizeof *report; ++i) sink = bytes[i];
    for (uint32_t i = 0; i < length; ++i) sink = buffer[i];
    if (report_id >= 250 && report_id <= 253 && report->button_down.region != nullptr) {
        const morvane_device_region_info *table = current_table();
        const morvane_device_region_info *region = report->button_down.region;
        if (table == nullptr || region < table || region >= table + kSlotCount)
            __builtin_trap();
        sink = static_cast<uint8_t>(region->common.region_type);
    }
    if (device != &record)
        __builtin_trap();
}

bool set_up() {
    fuzz_driver.close_device = close_ok;
    record.driver = &fuzz_driver;
    record.display_info.region_count = static_cast<uint8_t>(kSlotCount);
    open_record();
    morvane_register_input_callback(&record, touch_everything);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        if (length == 0) {
            morvane_close_device(&record);
            open_record();
            morvane_register_input_callback(&record, touch_everything);
            continue;
        }
        // A copy of exactly the report's bytes, so reading past it is caught.
        const size_t available = length < size - at ? length : size - at;
        std::vector<uint8_t> report(data + at, data + at + available);
        at += available;
        morvane_get_input_report_expected_length(report.data());
        morvane_get_driver_input_report(&record, report.data(), report.size());
    }
    return 0;
}
