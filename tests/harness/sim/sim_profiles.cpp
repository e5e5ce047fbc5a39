// The pads a test can start from.
#include "sim/sim_pad.h"

namespace morvane::sim {

// The default pad is a value-initialised Profile, so every field keeps the default written in the
// struct.
Profile Profile::default_pad() {
    return Profile{};
}

// Only the screens_and_resources switch changes from the default, so report_length returns 0 for
// ids 140 to 172 while the display and region reports keep their lengths.
Profile Profile::legacy() {
    Profile profile;
    profile.path = "sim:legacy";
    profile.model = "Simulated Legacy Pad";
    profile.screens_and_resources = false;
    return profile;
}

// Every display field is zeroed and has_display cleared, so the display-content and screen reports
// are undeclared, and the region tables 110 and 111 shrink to one byte (0 regions times the record
// length, plus 1).
Profile Profile::no_display() {
    Profile profile;
    profile.path = "sim:nodisplay";
    profile.model = "Simulated Pad Without Display";
    profile.width = 0;
    profile.height = 0;
    profile.color_depth = 0;
    profile.text_width = 0;
    profile.text_height = 0;
    profile.region_count = 0;
    profile.max_caption_length = 0;
    profile.has_display = false;
    profile.screens_and_resources = false;
    return profile;
}

// Apart from the path, only initialising_reads changes; it sets the number of status reads that
// still report start-up.
Profile Profile::slow_start(int initialising_reads) {
    Profile profile;
    profile.path = "sim:slow";
    profile.initialising_reads = initialising_reads;
    return profile;
}

}  // namespace morvane::sim
