// The pad's own behaviour, installed by the SimPad constructor before the
// installers of the family modules (which may replace any of it).
#pragma once

#include "sim/sim_pad.h"

namespace morvane::sim {

// Initial bytes of the reports the pad answers from storage.
void install_stored_reports(SimPad &pad);

// The scripted status report 13 and its clearing write.
void install_status(SimPad &pad);

// Every installer registered by a family module, in registration order.
void run_registered_installers(SimPad &pad);

}  // namespace morvane::sim
