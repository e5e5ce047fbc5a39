// The printer of a device-region list, compared line for line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "morvane/morvane-content.h"
#include "support/output_capture.h"

namespace {

// Gives every common field a value that differs from its neighbours, so a swapped or missing line
// in kCommonLines shows up. The memset leaves all type-specific members zero unless a test sets
// them.
morvane_hid_feature_region base(uint8_t index, morvane_region_type type) {
    morvane_hid_feature_region r;
    std::memset(&r, 0, sizeof r);
    r.common.report_id = 152;
    r.common.region_index = index;
    r.common.region_type = type;
    r.common.accepts_touch = 1;
    r.common.decode_region = 0;
    r.common.has_frame = 1;
    r.common.output_to_host = 1;
    r.common.reserved_1 = 7;
    r.common.reserved_2 = 200;
    r.common.x1 = 1;
    r.common.x2 = 239;
    r.common.y1 = 2;
    r.common.y2 = 63;
    r.common.foreground_color = {0xFF, 0x10, 0x20, 0x30};  // alpha, blue, green, red
    r.common.background_color = {0x80, 0xCC, 0xDD, 0xEE};
    return r;
}

// The common lines every region prints after its Type line, in the printer's order rather than the
// struct's: X1, Y1, X2, Y2. Each colour prints as alpha followed by the other three bytes
// reversed, so {0xFF, 0x10, 0x20, 0x30} becomes #ff302010 and {0x80, 0xCC, 0xDD, 0xEE} becomes
// #80eeddcc.
const char kCommonLines[] =
    "      Accepts Touch: 1\n"
    "             Decode: 0\n"
    "          Has Frame: 1\n"
    "     Output To Host: 1\n"
    "         Reserved 1: 7\n"
    "         Reserved 2: 200\n"
    "                 X1: 1\n"
    "                 Y1: 2\n"
    "                 X2: 239\n"
    "                 Y2: 63\n"
    "         Foreground: #ff302010\n"
    "         Background: #80eeddcc\n";

// Redirects standard output into a capture for exactly one print call and returns everything
// printed. The list goes to stdout, not to the library's log.
std::string printed(morvane_hid_feature_region *regions, unsigned count) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    morvane_print_device_regions(regions, count);
    return captured.finish();
}

// A null array prints the heading and NULL only, even though the count of 3 would otherwise ask
// for three regions.
TEST(DeviceRegionsPrint, NullArrayPrintsTheHeadingAndNull) {
    EXPECT_EQ(printed(nullptr, 3), "morvane_device_region_info structure:\n  NULL\n");
}

// One region per type, each with the type-specific lines its type prints. Members left unset stay
// zero from base(), which is why Highlight on Select, Confirm on Select and the text region's
// Vertical Justification print 0.
TEST(DeviceRegionsPrint, EveryTypeWithItsOwnLines) {
    morvane_hid_feature_region regions[6] = {
        base(1, MORVANE_REGION_TYPE_CONTAINER), base(2, MORVANE_REGION_TYPE_LINE),
        base(3, MORVANE_REGION_TYPE_BUTTON),    base(4, MORVANE_REGION_TYPE_GRAPHIC),
        base(5, MORVANE_REGION_TYPE_TEXT),      base(6, MORVANE_REGION_TYPE_NULL)};
    regions[0].container.ink_enabled = 1;
    regions[0].container.ink_width = 3;
    regions[1].line.line_width = 4;
    regions[2].button.enabled = 1;
    regions[2].button.clear_on_select = 1;
    regions[2].button.use_resource = 1;
    regions[2].button.resource_number_normal = 5;
    regions[2].button.resource_number_selected = 6;
    std::strcpy(regions[2].button.caption, "OK");
    regions[3].graphic.graphic_number = 9;
    // The justifications print as their numeric values: the expected text below has 8 for CENTER
    // and 1 for BOTTOM and for RIGHT.
    regions[3].graphic.horizontal_justification = MORVANE_JUSTIFICATION_CENTER;
    regions[3].graphic.vertical_justification = MORVANE_JUSTIFICATION_BOTTOM;
    regions[4].text.resource_number = 2;
    regions[4].text.font_number = 3;
    regions[4].text.horizontal_justification = MORVANE_JUSTIFICATION_RIGHT;

    // Button lines print Clear on Select before Enable. Labels wider than the column are not
    // padded, so they push out of alignment. The NULL type prints an empty name after "Type: " and
    // has no lines beyond the common ones.
    const std::string expected = std::string("morvane_device_region_info structure:\n") +
                                 "   Region 1:\n               Type: Container\n" + kCommonLines +
                                 "         Ink Enable: 1\n"
                                 "          Ink Width: 3\n"
                                 "   Region 2:\n               Type: Line\n" +
                                 kCommonLines +
                                 "              Width: 4\n"
                                 "   Region 3:\n               Type: Button\n" +
                                 kCommonLines +
                                 "    Clear on Select: 1\n"
                                 "             Enable: 1\n"
                                 "Highlight on Select: 0\n"
                                 "  Confirm on Select: 0\n"
                                 "       Use Resource: 1\n"
                                 "            Caption: OK\n"
                                 "Resource Number Normal: 5\n"
                                 "Resource Number Selected: 6\n"
                                 "   Region 4:\n               Type: Graphic\n" +
                                 kCommonLines +
                                 "     Graphic Number: 9\n"
                                 "Horizontal Justification: 8\n"
                                 "Vertical Justification: 1\n"
                                 "   Region 5:\n               Type: Text\n" +
                                 kCommonLines +
                                 "    Resource Number: 2\n"
                                 "        Font Number: 3\n"
                                 "Horizontal Justification: 1\n"
                                 "Vertical Justification: 0\n"
                                 "   Region 6:\n               Type: \n" +
                                 kCommonLines;
    EXPECT_EQ(printed(regions, 6), expected);
}

// The caption is filled to its full size with no terminator, so the printer must bound the caption
// by its member's size. A second region follows in the array, but the count of 1 prints only the
// first.
TEST(DeviceRegionsPrint, CaptionWithoutTerminatorStopsAtItsMember) {
    morvane_hid_feature_region regions[2] = {base(1, MORVANE_REGION_TYPE_BUTTON),
                                             base(2, MORVANE_REGION_TYPE_NULL)};
    std::memset(regions[0].button.caption, 'X', sizeof regions[0].button.caption);
    const std::string out = printed(regions, 1);
    // Searching for the line, rather than comparing the whole output, checks only that exactly 100
    // X's, the member's size, are followed by the newline.
    EXPECT_NE(out.find("            Caption: " + std::string(100, 'X') + "\n"), std::string::npos);
}

}  // namespace
