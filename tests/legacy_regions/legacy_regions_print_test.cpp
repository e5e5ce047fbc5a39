// Golden output of the region printer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "region_test_support.h"
#include "support/output_capture.h"

namespace {

using namespace morvane::regions::testing;

// Returns everything morvane_print_regions writes to standard output. The fflush pushes buffered
// stdio text down to the descriptor before the capture is finished, so the last lines are not
// missed.
std::string printed(morvane_device_region_info *regions, unsigned count) {
    morvane::testing::OutputCapture captured(STDOUT_FILENO);
    morvane_print_regions(regions, count);
    std::fflush(stdout);
    return captured.finish();
}

// With a null table the count of 3 is ignored: only the heading and an indented NULL line come
// out.
TEST(LegacyRegionsPrint, NullTablePrintsTheHeadingAndNullOnly) {
    EXPECT_EQ(printed(nullptr, 3), "morvane_device_region_info structure:\n  NULL\n");
}

TEST(LegacyRegionsPrint, EveryTypeWithItsOwnLines) {
    // Every slot starts with all bytes zero, so any field the test leaves unset prints as 0.
    // Region 3's colours print as #00000000 for that reason.
    std::vector<morvane_device_region_info> table(4, zeroed());

    morvane_device_region_common &c = table[0].common;
    c.region_number = 1;
    c.region_type = MORVANE_REGION_TYPE_CONTAINER;
    c.accept_touch = 1;
    c.decode = 1;
    c.visible = 1;
    c.in_use = 1;
    c.has_frame = 0;
    c.reserved_1 = 7;
    // This value is above the signed 32-bit range, and the expected line still shows 4000000000.
    // So the printer writes the field as unsigned.
    c.reserved_2 = 4000000000u;
    c.x1 = 1;
    c.x2 = 239;
    c.y1 = 2;
    c.y2 = 47;
    c.color_foreground = rgba(0x22, 0x33, 0x44, 0x11);  // printed alpha, red, green, blue
    // Colours print as #AARRGGBB. Here rgba(0xAA, 0xBB, 0xCC, 0xFF) becomes #ffaabbcc.
    c.color_background = rgba(0xAA, 0xBB, 0xCC, 0xFF);
    table[0].container.ink_enable = 1;

    // Region 2 takes every value from the button() helper: box 100,48 to 140,63, foreground
    // #ff302010, background #80eeddcc, parent 1, enable and clear on select set.
    table[1] = button(2, "OK");

    morvane_device_region_common &l = table[2].common;
    l.region_number = 3;
    l.region_type = MORVANE_REGION_TYPE_LINE;
    l.x1 = 0;
    l.x2 = 239;
    l.y1 = 48;
    l.y2 = 48;
    // A line region prints Parent and Width after the common lines, and nothing else.
    table[2].line.parent = 1;
    table[2].line.width = 2;

    table[3].common.region_number = 4;
    // A graphic region prints an empty Type and no lines of its own, only the common ones.
    table[3].common.region_type = MORVANE_REGION_TYPE_GRAPHIC;
    table[3].common.visible = 1;

    // Fields come out in a fixed order, with Y1 before X2 even though the test sets them in the
    // order x1, x2, y1, y2. Labels are right-aligned to the width of the longest label, "Highlight
    // on Select".
    EXPECT_EQ(printed(table.data(), 4),
              "morvane_device_region_info structure:\n"
              "   Region 1:\n"
              "               Type: Container\n"
              "      Accepts Touch: 1\n"
              "             Decode: 1\n"
              "            Visible: 1\n"
              "             In Use: 1\n"
              "          Has Frame: 0\n"
              "         Reserved 1: 7\n"
              "         Reserved 2: 4000000000\n"
              "                 X1: 1\n"
              "                 Y1: 2\n"
              "                 X2: 239\n"
              "                 Y2: 47\n"
              "         Foreground: #11223344\n"
              "         Background: #ffaabbcc\n"
              "         Ink Enable: 1\n"
              "   Region 2:\n"
              "               Type: Button\n"
              "      Accepts Touch: 1\n"
              "             Decode: 0\n"
              "            Visible: 1\n"
              "             In Use: 1\n"
              "          Has Frame: 0\n"
              "         Reserved 1: 0\n"
              "         Reserved 2: 0\n"
              "                 X1: 100\n"
              "                 Y1: 48\n"
              "                 X2: 140\n"
              "                 Y2: 63\n"
              "         Foreground: #ff302010\n"
              "         Background: #80eeddcc\n"
              "             Parent: 1\n"
              "    Clear on Select: 1\n"
              "             Enable: 1\n"
              "Highlight on Select: 0\n"
              "            Caption: OK\n"
              "   Region 3:\n"
              "               Type: Line\n"
              "      Accepts Touch: 0\n"
              "             Decode: 0\n"
              "            Visible: 0\n"
              "             In Use: 0\n"
              "          Has Frame: 0\n"
              "         Reserved 1: 0\n"
              "         Reserved 2: 0\n"
              "                 X1: 0\n"
              "                 Y1: 48\n"
              "                 X2: 239\n"
              "                 Y2: 48\n"
              "         Foreground: #00000000\n"
              "         Background: #00000000\n"
              "             Parent: 1\n"
              "              Width: 2\n"
              "   Region 4:\n"
              "               Type: \n"
              "      Accepts Touch: 0\n"
              "             Decode: 0\n"
              "            Visible: 1\n"
              "             In Use: 0\n"
              "          Has Frame: 0\n"
              "         Reserved 1: 0\n"
              "         Reserved 2: 0\n"
              "                 X1: 0\n"
              "                 Y1: 0\n"
              "                 X2: 0\n"
              "                 Y2: 0\n"
              "         Foreground: #00000000\n"
              "         Background: #00000000\n");
}

TEST(LegacyRegionsPrint, CountZeroPrintsTheHeadingOnly) {
    morvane_device_region_info one = button(1, "x");
    // A count of zero with a valid table prints the heading and no regions.
    EXPECT_EQ(printed(&one, 0), "morvane_device_region_info structure:\n");
}

}  // namespace
