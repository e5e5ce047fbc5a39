// The control lines of simpad-run and the hexadecimal report text they
// share with playback files.
#include "control_line.h"

#include <gmock/gmock.h>

namespace morvane::simpad {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Kind = ControlCommand::Kind;

// Each of the four texts must give the same seven bytes. Blanks and tabs may separate bytes or be
// left out, digits may be upper case, and leading and trailing blanks are skipped. The lone digit
// "1" that ends the last text reads as the byte 0x01.
TEST(ReportText, BytesWithAndWithoutBlanksReadTheSame) {
    const Report pen_down = {0x02, 0x01, 0xe8, 0x03, 0x58, 0x02, 0x01};
    for (const char *text : {"02 01 e8 03 58 02 01", "0201e803580201", "0201 E803 58 0201",
                             "  02\t01 e8 03 58 02 1 "}) {
        std::string error;
        const std::optional<Report> report = parse_report(text, error);
        // ASSERT rather than EXPECT, so that a refused text never reaches the dereference below;
        // the error is shown together with the text that caused it.
        ASSERT_TRUE(report) << text << ": " << error;
        EXPECT_THAT(*report, ElementsAreArray(pen_down)) << text;
    }
}

// Each case checks the exact message as well as the refusal. A trailing odd digit ("…01f"), a
// three-digit group ("100") and a "0x" prefix are all refused as text. A control byte is shown
// escaped (\x1b), never raw. Report 2 counts its id among its 7 bytes, and an unknown id lists the
// ids that are accepted.
TEST(ReportText, TextThatIsNoWholeInputReportIsRefusedWithItsReason) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"", "no report bytes"},
        {"02 01 e8 03 58 02 0g", "not hexadecimal bytes: 0g"},
        {"0201e803580201f", "not hexadecimal bytes: 0201e803580201f"},
        {"02 01 e8 03 58 02 100", "not hexadecimal bytes: 100"},
        {"0x02 01", "not hexadecimal bytes: 0x02"},
        {"02 \x1b[2J", "not hexadecimal bytes: \\x1b[2J"},
        {"02", "report 2 has 7 bytes, the line has 1"},
        {"0201e80358020101", "report 2 has 7 bytes, the line has 8"},
        {"09 01 02", "report 9 is not an input report of the pad (1, 2, 3, 12, 254)"},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh error, so a message left over from an earlier case cannot make
        // the comparison pass.
        std::string error;
        EXPECT_FALSE(parse_report(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// One error string serves all four parses; it is only read when a parse fails. With 2 pads, pad 1
// is the last valid number, since pads count from 0.
TEST(ControlLine, EveryCommandReadsItsPadAndValues) {
    std::string error;
    const auto input = parse_control_line("input 1 02 01 e8 03 58 02 01", 2, error);
    ASSERT_TRUE(input) << error;
    EXPECT_EQ(input->kind, Kind::Input);
    EXPECT_EQ(input->pad, 1u);
    EXPECT_THAT(input->report, ElementsAre(0x02, 0x01, 0xe8, 0x03, 0x58, 0x02, 0x01));

    const auto unplug = parse_control_line("unplug 1", 2, error);
    ASSERT_TRUE(unplug) << error;
    EXPECT_EQ(unplug->kind, Kind::Unplug);
    EXPECT_EQ(unplug->pad, 1u);

    // The trailing "\r" that a line from a CRLF writer carries is accepted, not refused.
    const auto replug = parse_control_line("replug 0\r", 2, error);
    ASSERT_TRUE(replug) << error;
    EXPECT_EQ(replug->kind, Kind::Replug);
    EXPECT_EQ(replug->pad, 0u);

    const auto initialising = parse_control_line("initialising 1 30", 2, error);
    ASSERT_TRUE(initialising) << error;
    EXPECT_EQ(initialising->kind, Kind::Initialising);
    EXPECT_EQ(initialising->pad, 1u);
    EXPECT_EQ(initialising->reads, 30);
}

// Out-of-range pads give the pad count and the valid numbers, in the singular for one pad. A
// negative, non-numeric or too-long pad number is "not a pad number". Every bad initialising count
// gives the same message, including 3000000000, which is beyond an int of 32 bits. A line of
// blanks alone is an "empty line".
TEST(ControlLine, AMalformedLineIsRefusedWithWhatIsWrong) {
    const struct {
        const char *line;
        size_t pads;
        const char *error;
    } cases[] = {
        {"input 9 0201e803580201", 2, "there is no pad 9; there are 2 pads, numbers 0 to 1"},
        {"unplug 1", 1, "there is no pad 1; there is 1 pad, number 0"},
        {"unplug -1", 2, "'-1' is not a pad number"},
        {"replug x", 2, "'x' is not a pad number"},
        {"unplug 99999999999", 2, "'99999999999' is not a pad number"},
        {"unplug", 2, "unplug needs a pad number"},
        {"unplug 0 1", 2, "unplug takes only a pad number"},
        {"input 0", 2, "no report bytes"},
        {"input 0 02 01 e8", 2, "report 2 has 7 bytes, the line has 3"},
        {"input 0 02 01 e8 03 58 02 zz", 2, "not hexadecimal bytes: zz"},
        {"initialising 0", 2, "initialising needs a pad number and a number of status reads"},
        {"initialising 0 -3", 2, "initialising needs a pad number and a number of status reads"},
        {"initialising 0 3 4", 2, "initialising needs a pad number and a number of status reads"},
        {"initialising 0 3000000000", 2,
         "initialising needs a pad number and a number of status reads"},
        {"press 0", 2, "unknown command 'press' (input, unplug, replug, initialising)"},
        {"\x1b[2Jpress 0", 2,
         "unknown command '\\x1b[2Jpress' (input, unplug, replug, initialising)"},
        {"unplug \x1b", 2, "'\\x1b' is not a pad number"},
        {"  ", 2, "empty line"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parse_control_line(c.line, c.pads, error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

}  // namespace
}  // namespace morvane::simpad
