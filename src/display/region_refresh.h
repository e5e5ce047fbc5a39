// Reading the pad's legacy region table into the device's copy
// (device/region_table.h), after the pad's regions changed.
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::regions {

// Reads the pad's table (report 110) and makes it the device's; on failure
// the old table stays and false is returned.
bool refresh_device_table(morvane_device *device);

}  // namespace morvane::regions
