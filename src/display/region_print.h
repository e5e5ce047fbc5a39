// Lines shared by the printers of legacy and device regions.
#pragma once

#include <cstdio>

#include "morvane/morvane-regions.h"

namespace morvane::regions {

// A colour as "#AARRGGBB" after its right-aligned label.
inline void print_color(const char *label, const morvane_color &color) {
    std::printf("%s: #%02x%02x%02x%02x\n", label, color.alpha, color.red, color.green, color.blue);
}

}  // namespace morvane::regions
