// What a signer sees on the simulated pad: the display as the host filled
// it, with the frames and captions of the regions the pad holds and the ink
// the pen left in containers that take ink drawn over it. The pad draws
// regions and ink itself; the host never sends them.
#pragma once

#include <string>

#include "sim/sim_display.h"
#include "sim/sim_pad.h"

namespace morvane::sim {

// The pad's screen with its visible regions and the ink drawn over it.
Screen signer_view(SimPad &pad);

// Forgets the ink left so far.
void clear_ink(SimPad &pad);

// Saves the signer's view as a PNG file (needs morvane-test-support).
inline bool save_signer_view_png(SimPad &pad, const std::string &path, int scale = 4) {
    return save_screen_png(signer_view(pad), path, scale);
}

}  // namespace morvane::sim
