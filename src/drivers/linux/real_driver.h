// Internal interface of the local HID driver "REAL": the operations of its
// table, the report-descriptor helpers and the per-device state the driver
// keeps beside the public record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/local_driver.h"
#include "morvane/morvane-device.h"

extern "C" {

// Value of a text of lower-case hexadecimal digits; -1 when a character is
// not one of 0-9 and a-f, when the text is null or when the value does not
// fit an int. An empty text is 0.
int morvane_hex_to_decimal(const char *text);

// Marks in map (MORVANE_HID_REPORT_MAP_SIZE entries) every report id the
// descriptor declares. Never reads past `length`; id 255 is not recorded.
void parse_hid_descriptor(const uint8_t *descriptor, size_t length, uint8_t *map);

// Reads the open node's report descriptor into the record's report map.
morvane_error_code fill_hid_report_map(morvane_device *device);

}  // extern "C"

namespace morvane::real {

// Largest length a hidraw feature request can carry: the request number
// holds it in 14 bits.
inline constexpr size_t kMaxFeatureLength = 16383;

// How long one read waits for the node; one second unless a test shortened
// it. Values outside 0..1000 ms are clamped, so a test can never lengthen it.
int read_wait_ms();
void set_read_wait_ms_for_tests(int milliseconds);

// Hot-plug threads that have not ended yet, a detached one included (tests).
int hotplug_threads_for_tests();

// The driver's extension: wakes a read blocked on the record's node at once;
// the woken read closes the record when nobody has (an unplug notice).
void wake_blocked_read(morvane_device *device);

}  // namespace morvane::real
