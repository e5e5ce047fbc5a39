// Helpers of the input and life-cycle suites: a record opened by hand over
// a legacy region table (no pad behind it), and a recorder of what the
// input callbacks received.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/device_attachments.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/region_table.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"

namespace morvane::testing {

// A driver table whose close and free succeed and count; everything else
// fails. Enough for a record that is opened by hand.
struct StubDriver {
    static morvane_device_driver *table();
    static int closes();
    static void reset();
};

// A record "opened" the way morvane_open_device leaves it: `open` set, an
// empty callback list and a region table with one slot per given type.
class HandRecord {
  public:
    explicit HandRecord(std::vector<morvane_region_type> slot_types = {});
    ~HandRecord();
    HandRecord(const HandRecord &) = delete;
    HandRecord &operator=(const HandRecord &) = delete;

    void open();
    void close();
    morvane_device *get() { return &device_; }

  private:
    std::vector<morvane_region_type> slot_types_;
    morvane_device device_{};
};

// One callback call, copied while the call ran.
struct Delivered {
    morvane_device *device = nullptr;
    uint8_t report_id = 0;
    morvane_input_report report{};
    std::vector<uint8_t> raw;
    // The region the button event points to (slot number), 0 when none.
    uint8_t region_number = 0;
    morvane_device_region_info *region = nullptr;
};

// Callbacks are plain functions, so what they see goes to one recorder.
class Recorder {
  public:
    static void callback(morvane_device *device, morvane_input_report *report, uint8_t report_id,
                         uint8_t *buffer, uint32_t length);
    static void second_callback(morvane_device *device, morvane_input_report *report,
                                uint8_t report_id, uint8_t *buffer, uint32_t length);
    static std::vector<Delivered> calls();
    static std::vector<uint8_t> ids();             // report ids in call order
    static std::vector<int> second_calls_order();  // positions of second_callback calls
    static void reset();
};

// Raw report 2: flags (bit 0 tip), x, y and the region number.
inline std::vector<uint8_t> extended(uint8_t flags, uint16_t x, uint16_t y, uint8_t region) {
    return {2,
            flags,
            static_cast<uint8_t>(x & 0xFF),
            static_cast<uint8_t>(x >> 8),
            static_cast<uint8_t>(y & 0xFF),
            static_cast<uint8_t>(y >> 8),
            region};
}

inline void deliver(morvane_device *device, std::vector<uint8_t> raw) {
    morvane_get_driver_input_report(device, raw.data(), raw.size());
}

}  // namespace morvane::testing
