// The capture-file renderer: exact content-stream text per input.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "capture_render.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

// Renders into a buffer of the given capacity, which defaults to the input size plus kRenderSpare,
// and returns the text up to the first NUL; "(none)" stands for a null result so the comparison
// still fails readably.
std::string render(const std::string &bytes, std::uint32_t w, std::uint32_t h,
                   std::size_t capacity = 0) {
    if (capacity == 0) {
        capacity = bytes.size() + kRenderSpare;
    }
    auto out = render_capture(bytes, w, h, capacity);
    EXPECT_NE(out, nullptr);
    if (!out) {
        return "(none)";
    }
    // strnlen stops at the capacity, so a missing terminator is reported by the next check instead
    // of being read past.
    std::size_t n = strnlen(out.get(), capacity);
    EXPECT_LT(n, capacity) << "no NUL within the capacity";
    return std::string(out.get(), n);
}

// The three lines every render ends with when no point line fills or strokes: white fill colour
// (rg), black stroke colour (RG) and round line caps (1 J).
const std::string kClosing = "1.0000 1.0000 1.0000 rg\n0.0000 0.0000 0.0000 RG\n1 J\n";
const std::string kWhiteBlack = kClosing;  // the same three lines start a transparent drawing

// One text object in font F1 at size 6, placed at x 0 on the given baseline, with its fill colour
// set before the string.
std::string text_block(int baseline, const std::string &text,
                       const char *colour = "0.0000 0.0000 0.0000") {
    return "BT\n/F1 6 Tf\n1 0 0 1 0 " + std::to_string(baseline) + " Tm\n" + colour + " rg\n(" +
           text + ")Tj\nET\n";
}

// A point line with white background and black pen.
std::string point(unsigned x, unsigned y, unsigned cw, unsigned ch, const char *width = "2.0",
                  unsigned transparent = 1, const char *pen = "0,0,0",
                  const char *bg = "255,255,255") {
    // Builds a 15-field point line: x, y, 0, the pen colour, 0, the background colour, 0, the
    // transparent flag (field 12), the capture width and height, and the pen width.
    return std::to_string(x) + "," + std::to_string(y) + ",0," + pen + ",0," + bg + ",0," +
           std::to_string(transparent) + "," + std::to_string(cw) + "," + std::to_string(ch) + "," +
           width + "\r\n";
}

TEST(Render, ExactText) {
    struct Case {
        const char *name;
        std::string input;
        std::uint32_t w, h;
        std::string expected;
    };
    // Coordinates from 0 to 65535 map onto the page with y flipped. In the pen-up case, x 100
    // becomes 100 × 200 / 65535 ≈ 0.3052 and y 200 becomes 50 − 200 × 50 / 65535 ≈ 49.8474, and
    // the stroke takes its end point's width, 1.5. Colour 128 gives 128 / 255 ≈ 0.5020. A
    // timestamp leaves 46 of the 50 points, so the 4:1 capture spans 184 × 46 and its far corner
    // lands at (184, 4). A TextColor line with only two values leaves the earlier colour in force.
    const Case cases[] = {
        {"blank lines only", "\r\n\n\r\n", 200, 50, kClosing},
        {"a timestamp only", "#Timestamp: 12:00\r\n", 200, 50,
         text_block(0, "12:00\r\n") + kClosing},
        {"an annotation first", "#Annotation: hello\r\n", 200, 50,
         text_block(2, "hello\r\n") + kClosing},
        {"an annotation after a timestamp", "#Timestamp: t\r\n#Annotation: a\r\n", 200, 50,
         text_block(0, "t\r\n") + text_block(6, "a\r\n") + kClosing},
        {"other lines are ignored",
         "#Comment: x\r\n#Timestamp:\r\n#Annotation:\r\n1,2,3\r\nhello\r\n", 200, 50, kClosing},
        {"pen-up: first point and first after pen-up draw nothing",
         point(100, 200, 400, 100) + point(65535, 65535, 400, 100, "1.5") + "-\r\n" +
             point(0, 0, 400, 100),
         200, 50, kWhiteBlack + "1.5000 w\n0.3052 49.8474 m\n200.0000 0.0000 l\nS\n"},
        {"field 12 zero fills the box", point(0, 0, 400, 100, "1", 0), 200, 50,
         "1.0000 1.0000 1.0000 rg\n0.0000 0.0000 0.0000 RG\n0 0 200 50 re\nF\n1 J\n"},
        {"colour 128", point(0, 0, 400, 100, "1", 7, "128,0,255", "128,128,128"), 200, 50,
         "0.5020 0.5020 0.5020 rg\n0.5020 0.0000 1.0000 RG\n1 J\n"},
        {"scale from the height left above a timestamp",
         "#Timestamp: t\r\n" + point(0, 0, 400, 100) + point(65535, 65535, 400, 100), 200, 50,
         text_block(0, "t\r\n") + kWhiteBlack +
             "2.0000 w\n0.0000 50.0000 m\n184.0000 4.0000 l\nS\n"},
        {"escapes", "#Annotation: a(b)c\\d\r\n", 200, 50,
         text_block(2, "a\\(b\\)c\\\\d\r\n") + kClosing},
        {"text colour",
         "#TextColor:,255,0,128\r\n#Timestamp: t\n#TextColor:,1,2\r\n#Annotation: a\n", 200, 50,
         text_block(0, "t\n", "1.0000 0.0000 0.5020") +
             text_block(6, "a\n", "1.0000 0.0000 0.5020") + kClosing},
        // Three annotations take 24 of 10 points: the height left wraps
        // around, so the width alone sets the scale (0.5).
        {"the available height wraps",
         "#Annotation: a\n#Annotation: b\n#Annotation: c\n" + point(0, 0, 400, 100) +
             point(65535, 65535, 400, 100),
         200, 10,
         text_block(2, "a\n") + text_block(6, "b\n") + text_block(6, "c\n") + kWhiteBlack +
             "2.0000 w\n0.0000 10.0000 m\n200.0000 -40.0000 l\nS\n"},
        // A filled background goes under the text written before it.
        {"a filled background after a text line",
         "#Timestamp: t\r\n" + point(0, 0, 400, 100, "1", 0) + point(65535, 0, 400, 100, "1", 0) +
             "#Annotation: a\r\n",
         200, 50,
         "1.0000 1.0000 1.0000 rg\n0.0000 0.0000 0.0000 RG\n0 0 200 50 re\nF\n1 J\n" +
             text_block(0, "t\r\n") + "1.0000 w\n0.0000 50.0000 m\n184.0000 50.0000 l\nS\n" +
             text_block(6, "a\r\n")},
        {"blanks before numbers are allowed", " 0, 0,0,0,0,0,0,255,255,255,0, 1,400,100, 2\r\n",
         200, 50, kWhiteBlack},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(render(c.input, c.w, c.h), c.expected) << c.name;
    }
}

// Each line is given twice, so an accepted line would draw a stroke from the first copy to the
// second; getting only kClosing shows both copies were dropped. The forms rejected are a
// non-finite pen width or one beyond the float range, a zero capture size, a negative value, the
// value 2^32, a blank after a number, a plus sign, hex, and a line of only 14 fields.
TEST(Render, HostileLinesAreIgnored) {
    const std::string lines[] = {
        point(0, 0, 400, 100, "nan"),
        point(0, 0, 400, 100, "inf"),
        point(0, 0, 400, 100, "1e39"),
        point(0, 0, 0, 100),
        point(0, 0, 400, 0),
        "-5,0,0,0,0,0,0,255,255,255,0,1,400,100,2\r\n",
        "4294967296,0,0,0,0,0,0,255,255,255,0,1,400,100,2\r\n",
        "0 ,0,0,0,0,0,0,255,255,255,0,1,400,100,2\r\n",
        "+1,0,0,0,0,0,0,255,255,255,0,1,400,100,2\r\n",
        "0,0,0,0,0,0,0,255,255,255,0,1,400,100\r\n",
        "0x10,0,0,0,0,0,0,255,255,255,0,1,400,100,2\r\n",
    };
    for (const std::string &line : lines) {
        EXPECT_EQ(render(line + line, 200, 50), kClosing) << line;
    }
}

TEST(Render, HugeValuesStayFinite) {
    // Every integer field holds the largest 32-bit value and the width is 3e38, just under the
    // float limit. The width comes out as a float written in full with four decimals, and no
    // coordinate becomes nan or inf; the text ends in "S\n" because the second line strokes.
    std::string max = "4294967295";
    std::string line;
    for (int i = 0; i < 14; ++i) {
        line += max + ",";
    }
    std::string input = line + "3e38\r\n" + line + "3e38\r\n";
    std::string out = render(input, 4294967295u, 4294967295u);
    EXPECT_NE(out.find("300000000549775575777803994281145270272.0000 w\n"), std::string::npos);
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(out.find("inf"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2), "S\n");
}

TEST(Render, ALongLineIsCutAndItsRestIsNoLine) {
    // The annotation line is cut at 1023 characters, 13 of them the "#Annotation: " prefix. What
    // follows up to the line end, including "#Timestamp: rest", is dropped rather than read as a
    // new line, and the 4000 trailing y's form no known line.
    std::string text(1023 - 13, 'x');
    std::string input = "#Annotation: " + text + "#Timestamp: rest\r\n" + std::string(4000, 'y');
    EXPECT_EQ(render(input, 200, 50), text_block(2, text) + kClosing);
}

TEST(Render, ACutKeepsWholeRecords) {
    std::string input = "#Timestamp: t\r\n";
    for (unsigned i = 0; i < 40; ++i) {
        input += point(i * 1000, i * 1500, 400, 100);
    }
    std::string full = render(input, 200, 50);
    // Every capacity from 1 to one past the full length must give a prefix of the full text that
    // is shorter than the capacity and ends on a whole record: a text object (ET), the closing
    // lines (1 J), a stroke (S), or nothing at all.
    for (std::size_t capacity = 1; capacity <= full.size() + 1; ++capacity) {
        std::string cut = render(input, 200, 50, capacity);
        ASSERT_LT(cut.size(), capacity);
        ASSERT_EQ(full.compare(0, cut.size(), cut), 0) << capacity;
        bool whole =
            cut.empty() || cut.ends_with("ET\n") || cut.ends_with("1 J\n") || cut.ends_with("S\n");
        ASSERT_TRUE(whole) << capacity << ": " << cut;
    }
    // One byte past the full length leaves room for the NUL and gives the full text, while a
    // capacity of 0 gives no buffer at all.
    EXPECT_EQ(render(input, 200, 50, full.size() + 1), full);
    EXPECT_EQ(render_capture(input, 200, 50, 0), nullptr);
}

TEST(Render, TheSameTextUnderACommaLocale) {
    // The same input under the C locale and under a locale with a comma decimal separator must
    // give the same text, and the C text holds no comma, so numbers are written without regard to
    // the locale.
    std::string input = "#TextColor:,10,20,30\r\n#Timestamp: t\r\n" + point(1, 2, 400, 100, "0.5") +
                        point(30000, 40000, 400, 100, "2.25", 0);
    std::string c_text = render(input, 200, 50);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
    EXPECT_EQ(render(input, 200, 50), c_text);
    EXPECT_EQ(c_text.find(','), std::string::npos);
    // Puts the C locale back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

// A readable capture file renders exactly like the same bytes in memory, while a missing file, a
// directory and a null path each give null.
TEST(RenderFile, ReadsFilesAndRefusesWhatIsNoCapture) {
    TempDir dir;
    std::string input = "#Timestamp: t\r\n" + point(0, 0, 400, 100) + point(10, 10, 400, 100);
    write_file(dir / "capture", input);
    auto text = RenderCaptureFile((dir / "capture").c_str(), 200, 50);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text.get()), render(input, 200, 50));
    EXPECT_EQ(RenderCaptureFile((dir / "missing").c_str(), 200, 50), nullptr);
    EXPECT_EQ(RenderCaptureFile(dir.path().c_str(), 200, 50), nullptr);
    EXPECT_EQ(RenderCaptureFile(nullptr, 200, 50), nullptr);
    // Over 64 MiB: refused without reading it all into a buffer.
    {
        // Seeking to kMaxCaptureFile and writing one byte makes a file of kMaxCaptureFile + 1
        // bytes, one over the limit, without writing any of the bytes before it.
        std::FILE *f = std::fopen((dir / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, static_cast<long>(kMaxCaptureFile), SEEK_SET), 0);
        std::fputc('\n', f);
        std::fclose(f);
    }
    EXPECT_EQ(RenderCaptureFile((dir / "huge").c_str(), 200, 50), nullptr);
}

TEST(RenderFile, TheFixturesRender) {
    // Each fixture must give at least one stroke and one text object.
    for (const char *name : {"sample.csv", "filled.csv"}) {
        std::string path = std::string(MORVANE_PDF_RENDER_FIXTURES) + "/" + name;
        auto text = RenderCaptureFile(path.c_str(), 200, 50);
        ASSERT_NE(text, nullptr) << name;
        std::string s(text.get());
        EXPECT_NE(s.find(" l\nS\n"), std::string::npos) << name;
        EXPECT_NE(s.find("Tj\nET\n"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace morvane::pdf::standin
