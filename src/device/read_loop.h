// The read-until-done thread of a record (morvane_device_read_until_done),
// as the rest of the library must handle it whichever driver listed the
// record. The platform body is device/<platform>/read_until_done.cpp.
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::read_loop {

// Stops the loop of a record so that it cannot carry on after the record
// was closed (and perhaps opened again).
void stop(morvane_device *device);

// Ends the loop of a record that is being freed: it must be gone first, for
// it reads the record.
void forget(morvane_device *device);

}  // namespace morvane::read_loop
