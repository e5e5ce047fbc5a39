// The printer of a legacy region table.
#include <cstdio>

#include "base/log.h"
#include "display/region_print.h"
#include "morvane/morvane-regions.h"

namespace {

using morvane::regions::print_color;

const char *type_name(morvane_region_type type) {
    return morvane::regions::region_type_name(type, false);
}

// Prints the common fields for every region, then only the view that matches region_type; unknown
// types print nothing further.
void print_region(const morvane_device_region_info &region) {
    const morvane_device_region_common &common = region.common;
    std::printf("   Region %u:\n", static_cast<unsigned>(common.region_number));
    std::printf("               Type: %s\n", type_name(common.region_type));
    // The flag and byte members are printed as unsigned char with %hhu, multi-byte ones with %hu
    // or %u.
    std::printf("      Accepts Touch: %hhu\n", common.accept_touch);
    std::printf("             Decode: %hhu\n", common.decode);
    std::printf("            Visible: %hhu\n", common.visible);
    std::printf("             In Use: %hhu\n", common.in_use);
    std::printf("          Has Frame: %hhu\n", common.has_frame);
    std::printf("         Reserved 1: %hhu\n", common.reserved_1);
    std::printf("         Reserved 2: %u\n", common.reserved_2);
    std::printf("                 X1: %hu\n", common.x1);
    std::printf("                 Y1: %hu\n", common.y1);
    std::printf("                 X2: %hu\n", common.x2);
    std::printf("                 Y2: %hu\n", common.y2);
    print_color("         Foreground", common.color_foreground);
    print_color("         Background", common.color_background);
    // Only the view named by region_type is read, since the other views share the same storage.
    switch (common.region_type) {
        case MORVANE_REGION_TYPE_CONTAINER:
            std::printf("         Ink Enable: %hhu\n", region.container.ink_enable);
            break;
        case MORVANE_REGION_TYPE_LINE:
            std::printf("             Parent: %hhu\n", region.line.parent);
            std::printf("              Width: %hhu\n", region.line.width);
            break;
        case MORVANE_REGION_TYPE_BUTTON:
            std::printf("             Parent: %hhu\n", region.button.parent);
            std::printf("    Clear on Select: %hhu\n", region.button.clear_on_select);
            std::printf("             Enable: %hhu\n", region.button.enable);
            std::printf("Highlight on Select: %hhu\n", region.button.highlight_on_select);
            // Bounded by the member: a caption filled by hand may lack its
            // terminator.
            std::printf("            Caption: %.*s\n",
                        static_cast<int>(sizeof region.button.caption), region.button.caption);
            break;
        default:
            break;
    }
}

}  // namespace

// A null array prints the heading and "NULL" only; otherwise count must not exceed the array's
// length, since every index below it is read.
extern "C" void morvane_print_regions(morvane_device_region_info *regions, unsigned int count) {
    MORVANE_FUNCTION_SCOPE();
    std::printf("morvane_device_region_info structure:\n");
    if (regions == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    for (unsigned int i = 0; i < count; ++i) print_region(regions[i]);
}
