// The attachments of an open record as open, close, registration and the
// freeing of device lists change them, under the slot lock so that readers
// (input_delivery.h) always see them whole.
#pragma once

#include "morvane/morvane-input.h"

namespace morvane::attachments {

// Open: the button state starts idle, and a new empty callback list is
// attached. False when memory runs out.
bool begin_open(morvane_device *device);

// Open: makes `table` the record's region table and enables button
// synthesis over it with the record's region count. A null table leaves
// synthesis off.
void attach_regions(morvane_device *device, morvane_device_region_info *table);

// Close: clears `open` when it is set and tells readers that a close began.
// False when the record was not open.
bool begin_close(morvane_device *device);

// Close and failed open: frees the callback list and the identifier, and
// releases the region tables, or leaves them to the last reader when a
// delivery is under way (on this thread or another).
void release(morvane_device *device);

// Registration. add: false when the record has no callback list (not open).
bool add_callback(morvane_device *device, morvane_input_callback callback);

enum class Removal { kRemoved, kNothingListed, kNotListed };
Removal remove_callback(morvane_device *device, morvane_input_callback callback);

}  // namespace morvane::attachments
