// Lines and shapes, compared as ASCII art.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "graphics/test_bitmap.h"
#include "morvane/morvane-graphics.h"
#include "support/ascii_art.h"

namespace {

using morvane_test::TestBitmap;
using morvane_test::to_ascii_art;

// Colours are packed with alpha in the low byte; 0x...FF is opaque.
constexpr morvane_gcolor kBlack = 0x000000FFu;
constexpr morvane_gcolor kWhite = 0xFFFFFFFFu;

// Endpoints of one line and its expected picture of the 5 x 3 bitmap, one text line per pixel row.
struct LineCase {
    int x0, y0, x1, y1;
    const char *art;
};

void PrintTo(const LineCase &c, std::ostream *os) {
    *os << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
}

class PlainLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlainLine, SetsExactlyTheWalkedPixels) {
    const LineCase c = GetParam();
    TestBitmap b(5, 3);
    morvane_draw_line(b.get(), c.x0, c.y0, c.x1, c.y1, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), c.art);
}

// Both endpoints are always set, lines may run in either direction, and a zero-length line sets
// its single pixel.
INSTANTIATE_TEST_SUITE_P(Goldens, PlainLine,
                         ::testing::Values(
                             // (0,0) (1,0) (2,1) (3,1)
                             LineCase{0, 0, 3, 1, "##...\n..##.\n.....\n"},
                             LineCase{0, 2, 4, 2, ".....\n.....\n#####\n"},
                             LineCase{1, 0, 1, 2, ".#...\n.#...\n.#...\n"},
                             LineCase{4, 0, 2, 2, "....#\n...#.\n..#..\n"},
                             LineCase{2, 1, 2, 1, ".....\n..#..\n.....\n"},
                             // Off-bitmap parts are dropped.
                             LineCase{-3, -3, 6, 6, "#....\n.#...\n..#..\n"}));

TEST(AaLine, AxisLinesAreSolidAndEndpointsOpaque) {
    TestBitmap b(6, 3);
    // A horizontal anti-aliased line has no partial coverage, so every pixel from x 0 to 5 gets
    // the full colour.
    morvane_draw_aa_line(b.get(), 0, 1, 5, 1, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "......\n######\n......\n");
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(morvane_get_pixel(b.get(), x, 1), kBlack);
    }
    TestBitmap d(6, 3);
    // On a slanted line the two endpoints still get the exact colour, unblended.
    morvane_draw_aa_line(d.get(), 0, 0, 5, 2, 0x204060FFu);
    EXPECT_EQ(morvane_get_pixel(d.get(), 0, 0), 0x204060FFu);
    EXPECT_EQ(morvane_get_pixel(d.get(), 5, 2), 0x204060FFu);
}

TEST(AaLine, DiagonalEdgesAreBlendedNotSolid) {
    TestBitmap b(8, 4);
    morvane_draw_aa_line(b.get(), 0, 0, 7, 3, kBlack);
    int grey = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const morvane_gcolor c = morvane_get_pixel(b.get(), x, y);
            // The top byte is red; with black drawn on white every channel must equal it.
            const unsigned red = c >> 24;
            // Grey levels only: every channel equal, alpha opaque.
            EXPECT_EQ(c, red << 24 | red << 16 | red << 8 | 0xFFu);
            if (red != 0 && red != 0xFF) {
                ++grey;
            }
        }
    }
    // More than four pixels must end up strictly between black and white, proving the edges are
    // blended.
    EXPECT_GT(grey, 4);
}

TEST(ThickLine, WidthOneHorizontalSetsTheRowOnly) {
    TestBitmap b(6, 3);
    // Both endpoints are included, so x 0..4 sets five pixels, and width 1 adds nothing beside the
    // row.
    morvane_draw_thick_line(b.get(), 0, 0, 4, 0, 1.0f, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "#####.\n......\n......\n");
}

TEST(ThickLine, SideWalkRunsFromTheLineTowardsItsStepDirection) {
    // Width 3 gives wd = 2: the side walk of each step covers error values
    // below 2 * ed, one pixel beside the line, on the side opposite the y
    // step (upwards here, where y0 = y1 makes the step -1).
    TestBitmap b(7, 5);
    morvane_draw_thick_line(b.get(), 1, 2, 5, 2, 3.0f, kBlack);
    // Rows 1 and 2 are set: the line's own row and one row above it.
    EXPECT_EQ(to_ascii_art(b.bmp), ".......\n.#####.\n.#####.\n.......\n.......\n");
    // Width 5 reaches two pixels beside it.
    TestBitmap c(7, 5);
    morvane_draw_thick_line(c.get(), 1, 2, 5, 2, 5.0f, kBlack);
    // Width 5 sets rows 0 to 2, the line's row and the two above it.
    EXPECT_EQ(to_ascii_art(c.bmp), ".#####.\n.#####.\n.#####.\n.......\n.......\n");
}

TEST(ThickAaLine, WidthThreeHorizontalIsSolidInTheMiddle) {
    TestBitmap b(7, 5);
    // The line's own row is fully covered from x 1 to 5, and the thick line does not spill past
    // its endpoints along x.
    morvane_draw_thick_aa_line(b.get(), 1, 2, 5, 2, 3.0f, kBlack);
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(morvane_get_pixel(b.get(), x, 2), kBlack) << x;
    }
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 2), kWhite);
    EXPECT_EQ(morvane_get_pixel(b.get(), 6, 2), kWhite);
}

TEST(ThickAaLine, CoverageStaysWithinRangeForThinWidths) {
    // A width below one makes the raw coverage of outer pixels negative; it
    // is kept at zero, so no pixel comes out darker than the line's centre.
    for (float width : {0.0f, 0.25f, 0.5f}) {
        TestBitmap b(12, 6);
        morvane_draw_thick_aa_line(b.get(), 0, 0, 11, 4, width, kBlack);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 12; ++x) {
                const unsigned red = morvane_get_pixel(b.get(), x, y) >> 24;
                // Red of at least 0x30 everywhere, so for these widths even the pixels under the
                // line stay partly covered, never close to solid black.
                EXPECT_GE(red, 0x30u) << "width " << width << " at " << x << "," << y;
            }
        }
    }
}

// The ellipse touches all four sides of its box, and swapping the two corners gives the same
// pixels.
TEST(Ellipse, InscribedInItsBoxWhicheverCornerComesFirst) {
    const char *expected =
        "..###..\n"
        ".#...#.\n"
        "#.....#\n"
        ".#...#.\n"
        "..###..\n";
    TestBitmap a(7, 5);
    morvane_draw_ellipse(a.get(), 0, 0, 6, 4, kBlack);
    EXPECT_EQ(to_ascii_art(a.bmp), expected);
    TestBitmap b(7, 5);
    morvane_draw_ellipse(b.get(), 6, 4, 0, 0, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), expected);
}

TEST(Ellipse, FlatEllipseFinishesItsTips) {
    TestBitmap b(7, 3);
    // A box of zero height still draws the whole row from x 0 to 6, tips included.
    morvane_draw_ellipse(b.get(), 0, 1, 6, 1, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), ".......\n#######\n.......\n");
}

TEST(Ellipse, LargeBoxesKeepTheirShape) {
    // Error terms of this size overflow 32 bits; the left tip still lands on
    // the box's edge at its middle row.
    TestBitmap b(4, 5);
    // The box's middle row is (-200000 + 200002) / 2 = 1, so the left tip belongs at (0, 1); near
    // the tip the curve runs almost straight up, leaving x 3 blank.
    morvane_draw_ellipse(b.get(), 0, -200000, 400000, 200002, kBlack);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 1), kBlack);
    EXPECT_EQ(morvane_get_pixel(b.get(), 3, 1), kWhite);
    EXPECT_EQ(morvane_get_pixel(b.get(), 3, 4), kWhite);
}

TEST(Circle, RadiusTwo) {
    TestBitmap b(7, 7);
    // Centre (3, 3) with radius 2 spans x and y from 1 to 5.
    morvane_draw_circle(b.get(), 3, 3, 2, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp),
              ".......\n"
              "..###..\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#...#.\n"
              "..###..\n"
              ".......\n");
}

TEST(Rectangle, ReversedCornersDrawTheSameOutline) {
    TestBitmap a(12, 12);
    morvane_draw_rectangle(a.get(), 2, 3, 10, 10, kBlack);
    TestBitmap b(12, 12);
    morvane_draw_rectangle(b.get(), 10, 10, 2, 3, kBlack);
    EXPECT_EQ(to_ascii_art(a.bmp), to_ascii_art(b.bmp));
    // The crop window starting at (1, 2) shows a blank ring around the outline, so exactly the
    // pixels 2..10 by 3..10 are set, corners included.
    EXPECT_EQ(to_ascii_art(a.bmp, 1, 2, 11, 10),
              "...........\n"
              ".#########.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#########.\n"
              "...........\n");
}

TEST(Rectangle, TranslucentCornersBlendTwice) {
    TestBitmap b(4, 4);
    // Half-transparent black blended onto white gives 0x7E7E7EFF along the edges; each corner lies
    // on two edges and is blended a second time.
    morvane_draw_rectangle(b.get(), 0, 0, 3, 3, 0x00000080u);
    EXPECT_EQ(morvane_get_pixel(b.get(), 1, 0), 0x7E7E7EFFu);
    EXPECT_EQ(morvane_get_pixel(b.get(), 0, 0), morvane_color_blend(0x00000080u, 0x7E7E7EFFu));
}

TEST(Rectangle, ThickBorderGrowsInward) {
    TestBitmap b(8, 7);
    // The border width of 2 is laid inside the box 0..7 by 0..6, which here is the whole bitmap,
    // even with the corners reversed.
    morvane_draw_thick_rectangle(b.get(), 7, 6, 0, 0, 2, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp),
              "########\n"
              "########\n"
              "##....##\n"
              "##....##\n"
              "##....##\n"
              "########\n"
              "########\n");
}

TEST(Rectangle, FilledIncludesBothCornersAndClips) {
    TestBitmap a(6, 4);
    // Corners may come in any order and both are included: x 1..4 and y 1..2.
    morvane_fill_rectangle(a.get(), 4, 2, 1, 1, kBlack);
    EXPECT_EQ(to_ascii_art(a.bmp), "......\n.####.\n.####.\n......\n");
    // A box far larger than the bitmap fills exactly the bitmap.
    TestBitmap b(6, 4);
    // Extreme corners are clipped to the bitmap without overflowing the loop bounds.
    morvane_fill_rectangle(b.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "######\n######\n######\n######\n");
    // And one wholly beside it draws nothing.
    TestBitmap c(6, 4);
    // Each of these three shapes lies wholly outside the bitmap, so the bitmap must stay white.
    morvane_fill_rectangle(c.get(), -2000000000, 0, -1000000000, 3, kBlack);
    morvane_fill_circle(c.get(), 1000000000, 1000000000, 1000000000, kBlack);
    morvane_draw_thick_rectangle(c.get(), -2000000000, -5, 2000000000, -2, 3, kBlack);
    EXPECT_EQ(to_ascii_art(c.bmp), "......\n......\n......\n......\n");
}

TEST(FilledShapes, CircleAndEllipseGoldens) {
    TestBitmap c(7, 7);
    // The filled circle of radius 2 around (3, 3) reaches the centre row from x 1 to 5 and only x
    // 3 on its top and bottom rows.
    morvane_fill_circle(c.get(), 3, 3, 2, kBlack);
    EXPECT_EQ(to_ascii_art(c.bmp),
              ".......\n"
              "...#...\n"
              "..###..\n"
              ".#####.\n"
              "..###..\n"
              "...#...\n"
              ".......\n");
    TestBitmap e(9, 5);
    // The filled ellipse spans x 1..7 on its middle row y 2 and tapers to the single pixel x 4 on
    // rows 0 and 4.
    morvane_fill_ellipse(e.get(), 4, 2, 7, 4, kBlack);
    EXPECT_EQ(to_ascii_art(e.bmp),
              "....#....\n"
              "..#####..\n"
              ".#######.\n"
              "..#####..\n"
              "....#....\n");
}

TEST(FilledShapes, EllipseOfZeroWidthIsAColumn) {
    TestBitmap b(3, 7);
    // With width 1 only the column x 1 is filled, over rows 1 to 5.
    morvane_fill_ellipse(b.get(), 1, 3, 1, 5, kBlack);
    EXPECT_EQ(to_ascii_art(b.bmp), "...\n.#.\n.#.\n.#.\n.#.\n.#.\n...\n");
}

}  // namespace
