// Internal interface of the Windows local HID driver "REAL".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/local_driver.h"
#include "morvane/morvane-device.h"

namespace morvane::windows {

// Bytes of the read buffer at least; a pad with longer input reports gets
// a buffer of their length.
inline constexpr size_t kReadBufferLength = 231;
// Longest an output write may take before it is cancelled.
inline constexpr uint32_t kOutputTimeoutMs = 5000;

// The driver's extension: signals the record's interrupt event.
void wake_blocked_read(morvane_device *device);

// Whether a thread is inside a read of the record (for tests that must
// act while a read blocks).
bool read_in_progress(const morvane_device *device);

// The notice filter: whether a device-interface path names one of our pads
// (vendor "VID_xxxx" in any letter case, not the "Col02" collection, not
// the skipped product).
bool notice_concerns_pads(const char *path);

// A device-change notice as the window procedure hands it over.
void handle_device_change(bool arrival, const char *path);

// Whether a path names the same interface (paths compare without regard
// to case on Windows).
bool same_path(const char *a, const char *b);

}  // namespace morvane::windows
