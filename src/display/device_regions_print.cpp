// The printer of a device-region list.
#include <cstdio>

#include "base/log.h"
#include "display/region_print.h"
#include "morvane/morvane-content.h"

namespace {

using morvane::regions::print_color;

// Every type name in this printer comes from region_type_name with its second argument set to
// true.
const char *type_name(morvane_region_type type) {
    return morvane::regions::region_type_name(type, true);
}

// The caption and both resource numbers are printed whatever use_resource says, although decoding
// fills only one of them.
void print_button(const morvane_hid_feature_region_button &button) {
    // Flags print one per line, with labels right-aligned on the colon like the rest of the
    // printer.
    std::printf("    Clear on Select: %hhu\n", button.clear_on_select);
    std::printf("             Enable: %hhu\n", button.enabled);
    std::printf("Highlight on Select: %hhu\n", button.highlight_on_select);
    std::printf("  Confirm on Select: %hhu\n", button.confirm_on_select);
    std::printf("       Use Resource: %hhu\n", button.use_resource);
    // Bounded by the member: a caption filled by hand may lack its
    // terminator.
    std::printf("            Caption: %.*s\n", static_cast<int>(sizeof button.caption),
                button.caption);
    // The cast makes the argument match %u whatever the member's own type.
    std::printf("Resource Number Normal: %u\n",
                static_cast<unsigned>(button.resource_number_normal));
    std::printf("Resource Number Selected: %u\n",
                static_cast<unsigned>(button.resource_number_selected));
}

void print_region(const morvane_hid_feature_region &region) {
    const morvane_hid_feature_region_common &common = region.common;
    // Regions are labelled by their own region_index, not by their place in the array.
    std::printf("   Region %u:\n", static_cast<unsigned>(common.region_index));
    std::printf("               Type: %s\n", type_name(common.region_type));
    std::printf("      Accepts Touch: %hhu\n", common.accepts_touch);
    std::printf("             Decode: %hhu\n", common.decode_region);
    std::printf("          Has Frame: %hhu\n", common.has_frame);
    std::printf("     Output To Host: %hhu\n", common.output_to_host);
    // Only the first two reserved bytes are printed; reserved_3 to reserved_9 are not.
    std::printf("         Reserved 1: %hhu\n", common.reserved_1);
    std::printf("         Reserved 2: %u\n", static_cast<unsigned>(common.reserved_2));
    // Coordinates print as x1, y1, x2, y2, not in their wire order x1, x2, y1, y2.
    std::printf("                 X1: %hu\n", common.x1);
    std::printf("                 Y1: %hu\n", common.y1);
    std::printf("                 X2: %hu\n", common.x2);
    std::printf("                 Y2: %hu\n", common.y2);
    print_color("         Foreground", common.foreground_color);
    print_color("         Background", common.background_color);
    // Container, line, button, graphic and text regions add their own fields; any other type
    // prints only the common part.
    switch (common.region_type) {
        case MORVANE_REGION_TYPE_CONTAINER:
            // Ink settings are the only container fields printed; its reserved bytes are not.
            std::printf("         Ink Enable: %hhu\n", region.container.ink_enabled);
            std::printf("          Ink Width: %hhu\n", region.container.ink_width);
            break;
        case MORVANE_REGION_TYPE_LINE:
            std::printf("              Width: %hhu\n", region.line.line_width);
            break;
        case MORVANE_REGION_TYPE_BUTTON:
            print_button(region.button);
            break;
        case MORVANE_REGION_TYPE_GRAPHIC:
            // Justification values are cast to int and printed signed, for both graphic and text
            // regions.
            std::printf("     Graphic Number: %u\n",
                        static_cast<unsigned>(region.graphic.graphic_number));
            std::printf("Horizontal Justification: %i\n",
                        static_cast<int>(region.graphic.horizontal_justification));
            std::printf("Vertical Justification: %i\n",
                        static_cast<int>(region.graphic.vertical_justification));
            break;
        case MORVANE_REGION_TYPE_TEXT:
            std::printf("    Resource Number: %u\n",
                        static_cast<unsigned>(region.text.resource_number));
            std::printf("        Font Number: %u\n",
                        static_cast<unsigned>(region.text.font_number));
            std::printf("Horizontal Justification: %i\n",
                        static_cast<int>(region.text.horizontal_justification));
            std::printf("Vertical Justification: %i\n",
                        static_cast<int>(region.text.vertical_justification));
            break;
        default:
            break;
    }
}

}  // namespace

// count is taken as the array length and not checked against it; pass the value
// morvane_get_device_regions_counted stored in *count.
extern "C" void morvane_print_device_regions(morvane_hid_feature_region *regions,
                                             unsigned int count) {
    MORVANE_FUNCTION_SCOPE();
    std::printf("morvane_device_region_info structure:\n");
    // A null list prints the heading and a NULL line, while a count of 0 prints only the heading.
    if (regions == nullptr) {
        std::printf("  NULL\n");
        return;
    }
    for (unsigned int i = 0; i < count; ++i) print_region(regions[i]);
}
