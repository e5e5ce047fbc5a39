// Text drawn on the simulated pad: what goes out, what the pad then shows,
// and every way drawing is refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_fixture.h"
#include "support/ascii_art.h"

namespace morvane::display_test {
namespace {

using sim::Direction;

// "Hello" in the default font: 19 x 5, the last column the blank one after
// the o.
constexpr const char *kHelloArt =
    "#..#......#.#......\n"
    "#..#..##..#.#..##..\n"
    "####.####.#.#.#..#.\n"
    "#..#.#....#.#.#..#.\n"
    "#..#..###.#.#..##..\n";

// The text rendered by the graphics library alone, as the pad should show it.
std::string library_rendering(const char *text) {
    // Each char becomes one int32 code point, and the trailing 0 ends the string for the
    // enhanced_* calls, which take no length.
    std::vector<int32_t> points(text, text + std::strlen(text));
    points.push_back(0);
    // The bitmap is sized to the measured string, so for "Hello" the art is exactly 19 columns by
    // 5 rows, matching kHelloArt.
    const unsigned width = enhanced_get_string_width(&morvane_default, points.data());
    const unsigned height = enhanced_get_string_height(&morvane_default, points.data());
    OwnedBitmap bitmap(static_cast<int>(width), static_cast<int>(height));
    enhanced_draw_string(bitmap.get(), &morvane_default, points.data(), 0, 0, 0x000000FF);
    return morvane_test::to_ascii_art(*bitmap);
}

// Swaps '#' and '.', and leaves the newlines in place, so the result still lines up row by row
// with screen_ascii output.
std::string inverted(std::string art) {
    for (char &c : art) c = c == '#' ? '.' : (c == '.' ? '#' : c);
    return art;
}

// Any grey value other than 0xFF counts. The total can therefore be compared with the number of
// '#' cells the text should produce.
size_t dark_pixels(const sim::Screen &screen) {
    return static_cast<size_t>(std::count_if(screen.grey.begin(), screen.grey.end(),
                                             [](uint8_t grey) { return grey != 0xFF; }));
}

TEST_F(DisplayTest, HelloGoesOutAsOneOneBitChunkAndThePadShowsIt) {
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0),
              MORVANE_CODE_SUCCESS)
        << morvane_get_last_error();

    ASSERT_EQ(chunks_sent(), 1u);
    // The reply to check is the most recent Set of report 103, which is the only report a text
    // drawing sends.
    const auto sent = pad->last(Direction::Set, 103);
    ASSERT_TRUE(sent.has_value());
    // 2049 bytes are the report number followed by 2048 bytes of header and graphic.
    ASSERT_EQ(sent->bytes.size(), 2049u);
    EXPECT_EQ(sent->bytes[0], 103);
    // x, y, width and height as big-endian 16-bit pairs: 0x000A is 10, 0x0014 is 20, 0x0013 is the
    // width 19 and 0x0005 is the height 5.
    EXPECT_THAT(std::vector<uint8_t>(sent->bytes.begin() + 1, sent->bytes.begin() + 9),
                ::testing::ElementsAre(0x00, 0x0A, 0x00, 0x14, 0x00, 0x13, 0x00, 0x05));
    EXPECT_EQ(sent->bytes[9], 1) << "bits per pixel";
    // 95 bits in the first 12 graphic bytes, nothing after them.
    EXPECT_TRUE(std::all_of(sent->bytes.begin() + 10 + 12, sent->bytes.end(),
                            [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(library_rendering("Hello"), kHelloArt);
    EXPECT_EQ(sim::screen_ascii(*pad, 10, 20, 19, 5), kHelloArt);
    // Nothing outside the text's rectangle changed.
    const sim::Screen screen = sim::screen_of(*pad);
    // The pad starts blank, so if its dark-pixel count equals the number of '#' in the art, no
    // pixel outside the 19 x 5 rectangle was touched.
    EXPECT_EQ(dark_pixels(screen),
              static_cast<size_t>(std::count(kHelloArt, kHelloArt + std::strlen(kHelloArt), '#')));
    sim::save_screen_png_if_requested(*pad, "display_hello");
}

TEST_F(DisplayTest, EachChunkWaitsForTheDisplayInterlockOnce) {
    // The display interlock is scripted to show busy for 2 reads. The expected 3 status reads and
    // 2 sleeps mean one sleep follows each busy read, and the one chunk goes out after the read
    // that finds it clear.
    pad->script_interlock(sim::kDisplay, 2);
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0), 1);
    EXPECT_EQ(pad->status_reads(), 3);
    EXPECT_EQ(sleeps(), 2);
    EXPECT_THAT(pad->sequence(), ::testing::ElementsAre(std::make_pair(Direction::Set, 103)));
}

TEST_F(DisplayTest, InvertDrawsWhiteTextOnBlack) {
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 1), 1);
    EXPECT_EQ(sim::screen_ascii(*pad, 10, 20, 19, 5), inverted(kHelloArt));

    // The same 95 bits complemented; the unused bits stay 0.
    const auto sent = pad->last(Direction::Set, 103);
    ASSERT_TRUE(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0));
    const auto plain = pad->last(Direction::Set, 103);
    // Pixels are packed most significant bit first from byte 10. For example, bit 94 is byte 21
    // with mask 0x02, and bit 95 (the same byte with mask 0x01) is the single padding bit of the
    // 12th byte.
    for (size_t bit = 0; bit < 96; ++bit) {
        const size_t byte = 10 + bit / 8;
        const unsigned mask = 0x80u >> (bit % 8);
        const bool is_set = (sent->bytes[byte] & mask) != 0;
        const bool was_set = (plain->bytes[byte] & mask) != 0;
        if (bit < 95)
            EXPECT_NE(is_set, was_set) << "bit " << bit;
        else
            EXPECT_FALSE(is_set) << "padding bit";
    }
}

// One accepted position for "Hello": x is the requested anchor for the given alignment, and
// chunk_x is where that anchor puts the left edge.
struct Placement {
    const char *name;
    unsigned x;
    unsigned y;
    morvane_font_alignment alignment;
    uint16_t chunk_x;  // the left edge that reaches the pad
};

// gtest uses this to print the case's name instead of dumping the struct's bytes.
void PrintTo(const Placement &p, std::ostream *os) {
    *os << p.name;
}

class AcceptedPlacement : public DisplayTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(AcceptedPlacement, SendsTheTextAtItsLeftEdge) {
    const Placement &p = GetParam();
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", p.x, p.y, p.alignment, 0), 1)
        << morvane_get_last_error();
    const auto sent = chunks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].x, p.chunk_x);
    EXPECT_EQ(sent[0].y, p.y);
    EXPECT_EQ(sim::screen_ascii(*pad, p.chunk_x, static_cast<int>(p.y), 19, 5), kHelloArt);
}

// Width 19 and height 5 give: 221 + 19 = 240 fills the row exactly; right-aligned 240 - 19 = 221;
// right-aligned 19 - 19 = 0; centred 120 - 19 / 2 = 120 - 9 = 111, with the half truncated; 59 + 5
// = 64 rows.
INSTANTIATE_TEST_SUITE_P(
    Edges, AcceptedPlacement,
    ::testing::Values(Placement{"RightEdgeOnTheDisplayWidth", 221, 0, MORVANE_ALIGN_LEFT, 221},
                      Placement{"RightAlignedAtTheWidth", 240, 0, MORVANE_ALIGN_RIGHT, 221},
                      Placement{"RightAlignedFromTheLeftEdge", 19, 0, MORVANE_ALIGN_RIGHT, 0},
                      Placement{"CentredHalvesTowardZero", 120, 10, MORVANE_ALIGN_CENTER, 111},
                      Placement{"BottomOnTheDisplayHeight", 0, 59, MORVANE_ALIGN_LEFT, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// One refused position, with the exact last-error text the drawing must report.
struct Refusal {
    const char *name;
    unsigned x;
    unsigned y;
    morvane_font_alignment alignment;
    const char *error;
};

void PrintTo(const Refusal &r, std::ostream *os) {
    *os << r.name;
}

constexpr const char *kOffHorizontally =
    "Requested coordinate is off the screen in the horizontal direction.";
constexpr const char *kDrawsOffHorizontally =
    "Requested string would draw off the screen in the horizontal direction.";
constexpr const char *kOffVertically =
    "Requested coordinate is off the screen in the vertical direction.";
constexpr const char *kDrawsOffVertically =
    "Requested string would draw off the screen in the vertical direction.";

class RefusedPlacement : public DisplayTest, public ::testing::WithParamInterface<Refusal> {};

// A refusal leaves the error code and last-error text set, logs exactly one warning, and produces
// no traffic to the pad at all.
TEST_P(RefusedPlacement, FailsWithItsTextBeforeSendingAnything) {
    const Refusal &r = GetParam();
    EXPECT_EQ(morvane_device_draw_text(device, "Hello", r.x, r.y, r.alignment, 0),
              MORVANE_CODE_ERROR);
    EXPECT_STREQ(morvane_get_last_error(), r.error);
    EXPECT_THAT(log.messages(MORVANE_DEBUG_LEVEL_WARNING),
                ::testing::ElementsAre(std::string("Error reported: ") + r.error));
    EXPECT_TRUE(pad->log().empty()) << "nothing may reach the pad, not even a status poll";
}

// For a right-aligned 18, 18 - 19 wraps like the centred case. 241 is past the width while 240
// passes the coordinate check but cannot fit, and 222 + 19 = 241 overshoots by one. Vertically, 65
// is refused outright, while 60 passes that check and then 60 + 5 = 65 overshoots.
INSTANTIATE_TEST_SUITE_P(
    Bounds, RefusedPlacement,
    ::testing::Values(
        // 5 - 19 / 2 wraps below 0 to a huge unsigned x.
        Refusal{"CentredPastTheLeftEdge", 5, 20, MORVANE_ALIGN_CENTER, kOffHorizontally},
        Refusal{"RightAlignedPastTheLeftEdge", 18, 20, MORVANE_ALIGN_RIGHT, kOffHorizontally},
        Refusal{"LeftEdgeOffTheDisplay", 241, 20, MORVANE_ALIGN_LEFT, kOffHorizontally},
        Refusal{"LeftEdgeOnTheWidth", 240, 20, MORVANE_ALIGN_LEFT, kDrawsOffHorizontally},
        Refusal{"OnePixelTooWide", 222, 20, MORVANE_ALIGN_LEFT, kDrawsOffHorizontally},
        Refusal{"TopOffTheDisplay", 10, 65, MORVANE_ALIGN_LEFT, kOffVertically},
        Refusal{"OnePixelTooLow", 10, 60, MORVANE_ALIGN_LEFT, kDrawsOffVertically},
        // Both coordinates off: the horizontal check comes first.
        Refusal{"HorizontalCheckedFirst", 241, 65, MORVANE_ALIGN_LEFT, kOffHorizontally},
        Refusal{"WidthCheckedBeforeTop", 230, 65, MORVANE_ALIGN_LEFT, kDrawsOffHorizontally}),
    [](const auto &info) { return std::string(info.param.name); });

constexpr const char *kEncodingProblem = "String encoding problem, unable to convert string.";

TEST_F(DisplayTest, TextsThatDoNotDecodeFailBeforeSendingAnything) {
    struct Case {
        const char *data;
        int32_t length;
        const char *encoding;
    };
    // The cases are an empty text, a null pointer with a zero and with a non-zero length, an
    // unknown encoding name, and a negative length.
    const Case cases[] = {
        {"", 0, "utf-8"},       {nullptr, 0, "utf-8"},
        {nullptr, 5, "utf-8"},  {"Hello", 5, "no-such-encoding"},
        {"Hello", -1, "utf-8"},
    };
    for (const Case &c : cases) {
        // The last error is reset before each case, so the expected message must come from this
        // case and not linger from the one before.
        morvane_report_error_internal("%s", "untouched");
        EXPECT_EQ(morvane_device_draw_text_encoded(device, c.data, c.length, 0, 0,
                                                   MORVANE_ALIGN_LEFT, 0, c.encoding),
                  MORVANE_CODE_ERROR)
            << (c.data ? c.data : "(null)") << " in " << c.encoding;
        EXPECT_STREQ(morvane_get_last_error(), kEncodingProblem);
    }
    // The plain entry point refuses an empty or null text in the same way, with the same message.
    EXPECT_EQ(morvane_device_draw_text(device, "", 0, 0, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_STREQ(morvane_get_last_error(), kEncodingProblem);
    EXPECT_EQ(morvane_device_draw_text(device, nullptr, 0, 0, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_STREQ(morvane_get_last_error(), kEncodingProblem);
    EXPECT_TRUE(log.contains(std::string("Error reported: ") + kEncodingProblem));
    EXPECT_TRUE(pad->log().empty());
}

TEST_F(DisplayTest, EveryEncodingOfTheSameTextDrawsTheSamePixels) {
    // "Hé!" as UTF-8, Latin-1, UTF-16 with a little- and a big-endian
    // byte-order mark.
    struct Case {
        const char *encoding;
        std::string bytes;
    };
    // The UTF-16 strings carry their length of 8 explicitly, because their embedded zero bytes
    // would otherwise end them early.
    const Case cases[] = {
        {"utf-8", std::string("H\xC3\xA9!")},
        {"ISO-8859-1", std::string("H\xE9!")},
        {"UTF-16", std::string("\xFF\xFEH\0\xE9\0!\0", 8)},
        {"UTF-16", std::string("\xFE\xFF\0H\0\xE9\0!", 8)},
    };
    // The reference is the UTF-8 text through the plain entry point. Each encoded variant must
    // reproduce its chunk exactly.
    ASSERT_EQ(morvane_device_draw_text(device, "H\xC3\xA9!", 30, 5, MORVANE_ALIGN_LEFT, 0), 1);
    const sim::DisplayChunk reference = chunks().back();
    ASSERT_EQ(reference.width, morvane_measure_text_width(device, "H\xC3\xA9!"));
    const std::string shown = sim::screen_ascii(*pad, 30, 5, reference.width, reference.height);

    for (const Case &c : cases) {
        // The sent chunks are cleared so that chunks() holds only the drawing made with this
        // case's encoding.
        sim::clear_chunks(*pad);
        ASSERT_EQ(morvane_device_draw_text_encoded(device, c.bytes.data(),
                                                   static_cast<int32_t>(c.bytes.size()), 30, 5,
                                                   MORVANE_ALIGN_LEFT, 0, c.encoding),
                  1)
            << c.encoding << ": " << morvane_get_last_error();
        const auto sent = chunks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].width, reference.width) << c.encoding;
        EXPECT_EQ(sent[0].height, reference.height) << c.encoding;
        EXPECT_EQ(sent[0].graphic, reference.graphic) << c.encoding;
    }
    // Every variant redrew the same spot, so the screen must still match what the reference
    // drawing showed.
    EXPECT_EQ(sim::screen_ascii(*pad, 30, 5, reference.width, reference.height), shown);
}

TEST_F(DisplayTest, ATextEndingBeforeItsFirstCodePointDrawsNothing) {
    // The length of 6 includes the leading zero, which is decoded as the first code point and ends
    // the text at once. That counts as success with nothing to draw.
    EXPECT_EQ(morvane_device_draw_text_encoded(device, "\0Hello", 6, 0, 0, MORVANE_ALIGN_LEFT, 0,
                                               "utf-8"),
              MORVANE_CODE_SUCCESS);
    EXPECT_TRUE(pad->log().empty());
}

TEST_F(DisplayTest, ARecordWithoutAFontDrawsWithTheDefaultFont) {
    // With no font on the record, both drawing and measuring must fall back to the default font,
    // which still gives width 19.
    device->font = nullptr;
    ASSERT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0), 1);
    EXPECT_EQ(sim::screen_ascii(*pad, 10, 20, 19, 5), kHelloArt);
    EXPECT_EQ(morvane_measure_text_width(device, "Hello"), 19u);
}

TEST_F(DisplayTest, AFailedChunkFailsTheDrawingWithThePadsText) {
    // The first Set of report 103 is made to fail, so the text's only chunk never reaches the pad.
    pad->fail_nth_set(103, 1);
    EXPECT_EQ(morvane_device_draw_text(device, "Hello", 10, 20, MORVANE_ALIGN_LEFT, 0), 0);
    EXPECT_STREQ(morvane_get_last_error(), "Injected failure of report 103");
    std::string blank;
    // Five rows of 19 unlit cells: the failed chunk left the rectangle as blank as before.
    for (int row = 0; row < 5; ++row) blank += std::string(19, '.') + "\n";
    EXPECT_EQ(sim::screen_ascii(*pad, 10, 20, 19, 5), blank);
}

}  // namespace
}  // namespace morvane::display_test
