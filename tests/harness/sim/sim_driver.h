// The in-process driver "SIM": a morvane_device_driver table over simulated
// pads, registered with morvane_add_device_driver, so the library's own
// code paths run unchanged above it.
#pragma once

#include <memory>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "sim/sim_pad.h"

namespace morvane::sim {

// The static driver table "SIM".
morvane_device_driver *driver();

// Pads the driver lists, in attach order; each record's path is the
// profile's path.
std::shared_ptr<SimPad> attach(Profile profile = Profile::default_pad());
void detach(const std::shared_ptr<SimPad> &pad);
void detach_all();

// The pad behind a record listed by the SIM driver (null for others).
SimPad *pad_of(const morvane_device *device);

}  // namespace morvane::sim
