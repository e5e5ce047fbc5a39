// End to end: standin-sign signs the sample document; the PDF passes
// qpdf --check and, drawn by pdftoppm at 72 dpi, shows ink inside the
// signature field only.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "run_program.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

// A binary PPM (P6) picture.
struct Picture {
    // Pixels are stored row by row, three bytes each, in red, green, blue order.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Pixel (x, y) starts at (y × width + x) × 3, so in a 300-wide picture (1, 1) starts at byte
    // 903.
    const std::uint8_t *at(int x, int y) const { return &rgb[(y * width + x) * 3]; }
    bool white(int x, int y) const {
        const std::uint8_t *p = at(x, y);
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
};

// Reads the P6 header (magic, width, height, maximum value) as text, then the binary samples.
Picture read_ppm(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Picture pic;
    in >> magic >> pic.width >> pic.height >> maxval;
    // Consumes the single whitespace byte after the maximum value; without it the samples would be
    // read starting one byte too early.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    pic.rgb.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
    in.read(reinterpret_cast<char *>(pic.rgb.data()), static_cast<std::streamsize>(pic.rgb.size()));
    return pic;
}

// The field /Rect [50 50 250 100] on a 300 x 150 page: columns 50..250,
// rows 50..100 from the top.
bool in_field(int x, int y, int margin) {
    // margin widens the rectangle by that many pixels on every side.
    return x >= 50 - margin && x < 250 + margin && y >= 50 - margin && y < 100 + margin;
}

// Signs into signed.pdf, optionally with --filled, checks it with qpdf --check and draws it with
// pdftoppm at 72 dpi, one pixel per point, so the 300 × 150 page gives a 300 × 150 signed.ppm.
Picture sign(const TempDir &dir, bool filled) {
    std::vector<std::string> argv = {MORVANE_PDF_STANDIN_SIGN};
    if (filled) {
        argv.push_back("--filled");
    }
    argv.push_back(dir / "signed.pdf");
    EXPECT_EQ(run_program(argv), 0);
    EXPECT_EQ(run_program({"qpdf", "--check", dir / "signed.pdf"}), 0);
    EXPECT_EQ(
        run_program({"pdftoppm", "-r", "72", "-singlefile", dir / "signed.pdf", dir / "signed"}),
        0);
    Picture pic = read_ppm(dir / "signed.ppm");
    EXPECT_EQ(pic.width, 300);
    EXPECT_EQ(pic.height, 150);
    return pic;
}

TEST(SignEndToEnd, InkInsideTheFieldOnly) {
    TempDir dir;
    Picture pic = sign(dir, false);
    ASSERT_EQ(pic.width, 300);
    // Ink on the one-pixel ring just around the field counts neither way, so smoothed stroke edges
    // along the border do not fail the test.
    int inside = 0, outside = 0;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if (pic.white(x, y)) {
                continue;
            }
            if (in_field(x, y, 0)) {
                ++inside;
            } else if (!in_field(x, y, 1)) {
                ++outside;
            }
        }
    }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    // Strokes in the upper part, text in the bottom band.
    int text_band = 0;
    // Rows 88 to 99 are the lowest 12 rows of the field, where the text sits.
    for (int y = 88; y < 100; ++y) {
        for (int x = 50; x < 250; ++x) {
            text_band += pic.white(x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(text_band, 20);
}

TEST(SignEndToEnd, AFilledBackgroundShowsItsTextColour) {
    TempDir dir;
    Picture pic = sign(dir, true);
    ASSERT_EQ(pic.width, 300);
    int yellow = 0;
    for (int y = 88; y < 100; ++y) {
        for (int x = 50; x < 250; ++x) {
            const std::uint8_t *p = pic.at(x, y);
            yellow += p[0] > 120 && p[1] > 120 && p[2] < p[0] ? 1 : 0;  // towards (255, 255, 0)
        }
    }
    EXPECT_GT(yellow, 10);
    const std::uint8_t *corner = pic.at(52, 52);  // the background (0, 40, 160)
    EXPECT_LT(corner[0], 30);
    EXPECT_GT(corner[2], 130);
    // A point outside the field stays white even with a filled background.
    EXPECT_TRUE(pic.white(20, 20));
}

}  // namespace
}  // namespace morvane::pdf::standin
