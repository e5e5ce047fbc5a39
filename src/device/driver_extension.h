// What the library may ask of a driver beyond its operation table. A driver
// registers its extension once; the library looks it up by the record's
// driver and never needs to know which driver that is.
#pragma once

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"

namespace morvane {

struct DriverExtension {
    // Wakes a read blocked on `device` at once instead of at its time-out;
    // the woken read closes the device when nobody has done so yet (an
    // unplug notice). Called with the open-device lock held; must not
    // block. Null when the driver's reads only end at their time-out.
    void (*wake_blocked_read)(morvane_device *device);
};

// Registers (or, with null, removes) the extension of `driver`.
void set_driver_extension(const morvane_device_driver *driver, const DriverExtension *extension);

// The extension of `driver`, or null.
const DriverExtension *driver_extension(const morvane_device_driver *driver);

}  // namespace morvane
