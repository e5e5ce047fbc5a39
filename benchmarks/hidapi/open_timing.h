// Time to list and to open a pad, this library beside hidapi. The
// library's open is split into the driver's own open (the node and its
// report descriptor) and what the library attaches after it: the start-up
// wait (status reads and the pause after them) and the reads of display
// information, version, regions and identifier.
#pragma once

#include <string>

namespace morvane::bench {

struct OpenTimes {  // medians, milliseconds
    double library_list = 0;
    double library_open = 0;
    double library_driver_open = 0;
    double library_startup_pause = 0;  // slept in the start-up wait
    double library_attachment_reads = 0;
    double hidapi_list = 0;
    double hidapi_open = 0;
};

// `repeats` lists and opens of each; false when a pad could not be opened.
bool measure_open_times(const std::string &node, int repeats, OpenTimes &times);

}  // namespace morvane::bench
