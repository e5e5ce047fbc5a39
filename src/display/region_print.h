// Lines shared by the printers of legacy and device regions.
#pragma once

#include <cstdio>

#include "morvane/morvane-regions.h"

namespace morvane::regions {

// A colour as "#AARRGGBB" after its right-aligned label.
inline void print_color(const char *label, const morvane_color &color) {
    std::printf("%s: #%02x%02x%02x%02x\n", label, color.alpha, color.red, color.green, color.blue);
}

// The name of a region type on a printer's "Type" line. The legacy table
// knows containers, buttons and lines only; device regions also name
// graphics and text. Anything else prints as an empty name.
inline const char *region_type_name(morvane_region_type type, bool device_region) {
    switch (type) {
        case MORVANE_REGION_TYPE_CONTAINER:
            return "Container";
        case MORVANE_REGION_TYPE_LINE:
            return "Line";
        case MORVANE_REGION_TYPE_BUTTON:
            return "Button";
        case MORVANE_REGION_TYPE_GRAPHIC:
            return device_region ? "Graphic" : "";
        case MORVANE_REGION_TYPE_TEXT:
            return device_region ? "Text" : "";
        default:
            return "";
    }
}

}  // namespace morvane::regions
