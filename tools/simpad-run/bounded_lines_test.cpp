// The control pipe's text split into numbered lines of bounded length.
#include "bounded_lines.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace morvane::simpad {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

struct Seen {
    size_t number;
    std::string text;
    bool cut;
};

// Feeds `pieces` in turn and keeps the lines handed on.
std::vector<Seen> split(BoundedLines &lines, const std::vector<std::string> &pieces) {
    std::vector<Seen> seen;
    for (const auto &piece : pieces)
        lines.add(piece, [&](const BoundedLines::Line &line) {
            seen.push_back({line.number, std::string(line.text), line.cut});
        });
    return seen;
}

TEST(BoundedLines, LinesSplitAcrossPiecesComeWholeAndNumbered) {
    BoundedLines lines;
    EXPECT_THAT(split(lines, {"unplug 0\n\nrep", "lug", " 0\r\ninput 1", ""}),
                ElementsAre(FieldsAre(1u, "unplug 0", false), FieldsAre(2u, "", false),
                            FieldsAre(3u, "replug 0\r", false)));
    EXPECT_EQ(lines.held(), 7u);
    EXPECT_THAT(split(lines, {" 02\n"}), ElementsAre(FieldsAre(4u, "input 1 02", false)));
}

TEST(BoundedLines, ALongerLineIsHandedOnCutOnceWhileHoldingNoMoreThanTheLongest) {
    constexpr size_t kLongest = BoundedLines::kLongestLine;
    BoundedLines lines;
    // A line of exactly the longest length is whole.
    const std::string longest(kLongest, 'y');
    EXPECT_THAT(split(lines, {longest + "\n"}), ElementsAre(FieldsAre(1u, longest, false)));

    // A line without end, in pieces: cut as soon as it is too long, then
    // skipped to its newline.
    std::vector<Seen> seen;
    const std::string piece(4096, 'x');
    for (int i = 0; i < 1000; ++i) {
        for (const auto &line : split(lines, {piece})) seen.push_back(line);
        ASSERT_LE(lines.held(), kLongest);
    }
    // ... and in one piece far longer than the longest line.
    for (const auto &line : split(lines, {std::string(3 * kLongest, 'x'), "x\nunplug 1\n"}))
        seen.push_back(line);
    EXPECT_THAT(seen, ElementsAre(FieldsAre(2u, std::string(kLongest, 'x'), true),
                                  FieldsAre(3u, "unplug 1", false)));
    EXPECT_THAT(split(lines, {std::string(kLongest + 1, 'z') + "\n"}),
                ElementsAre(FieldsAre(4u, std::string(kLongest, 'z'), true)));
    EXPECT_EQ(lines.held(), 0u);
}

}  // namespace
}  // namespace morvane::simpad
