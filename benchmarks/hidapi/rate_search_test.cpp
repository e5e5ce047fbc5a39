// The rate search of hidapi_side_by_side over outcomes given here instead
// of timed tries, the spread of a figure over runs, and how the highest
// rates are printed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rate_figures.h"
#include "rate_search.h"
#include "spread.h"

namespace morvane::bench {
namespace {

// Consecutive tries at one rate.
struct Tries {
    double rate;
    int count;
    bool operator==(const Tries &) const = default;
    // Prints as count@rate, e.g. 3@1000, in failure messages.
    friend void PrintTo(const Tries &t, std::ostream *out) { *out << t.count << "@" << t.rate; }
};

struct SearchCase {
    std::string name;
    double holds_up_to;  // every try at a rate up to it holds, every one above fails
    // Each entry inverts one try's outcome, staging a single loss at a rate that holds or a lucky
    // hold above the limit.
    std::vector<std::pair<double, int>> flipped;  // (rate, try from 0) of the other outcome
    std::vector<Tries> tries;
    double highest;
    friend void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.name; }
};

// Small rules keep the cases short: 1000 to 16000, 3 tries, 2 halvings.
constexpr RateSearchRules kRules{1000, 16000, 3, 2};

class RateSearchOutcomes : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RateSearchOutcomes, TriesEachRateUntilOneLossAndEndsOnTheHighestAllHeld) {
    const SearchCase &c = GetParam();
    RateSearch search(kRules);
    std::vector<Tries> tries;
    // The 100-step cap turns a search that never ends into a failed expectation instead of a hang.
    for (int step = 0; !search.done() && step < 100; ++step) {
        const double rate = search.next();
        // Consecutive tries at one rate share an entry; a new rate starts a new one.
        if (tries.empty() || tries.back().rate != rate)
            tries.push_back({rate, 0});
        // The try's index at its rate, from 0, is what flipped entries match.
        const int index = tries.back().count++;
        bool held = rate <= c.holds_up_to;
        for (const auto &[flipped_rate, flipped_index] : c.flipped)
            if (flipped_rate == rate && flipped_index == index)
                held = !held;
        search.record(held);
    }
    // Fails when the step cap, not the search, ended the loop.
    EXPECT_TRUE(search.done());
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(search.highest(), c.highest);
}

// Traced: with 5000 as the limit, 8000 fails at once, the gap 4000-8000 halves to 6000, which
// fails, then to 5000, which holds three times after both halvings, so 5000 is highest. A loss at
// 4000's second try leaves 2000 held, so 3000 and then 3500 follow. At the ceiling, a held 16000
// doubles past it and ends the search.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateSearchOutcomes,
    ::testing::Values(SearchCase{"DoublesThenHalvesTheGap",
                                 5000,
                                 {},
                                 {{1000, 3}, {2000, 3}, {4000, 3}, {8000, 1}, {6000, 1}, {5000, 3}},
                                 5000},
                      SearchCase{"OneLostTryFailsTheRate",
                                 16000,
                                 {{4000, 1}},
                                 {{1000, 3}, {2000, 3}, {4000, 2}, {3000, 3}, {3500, 3}},
                                 3500},
                      SearchCase{"ALuckyTryAboveProvesNothing",
                                 5000,
                                 {{8000, 0}},
                                 {{1000, 3}, {2000, 3}, {4000, 3}, {8000, 2}, {6000, 1}, {5000, 3}},
                                 5000},
                      SearchCase{"TheFirstRateFails", 0, {}, {{1000, 1}}, 0},
                      SearchCase{"EndsAtTheCeiling",
                                 1e9,
                                 {},
                                 {{1000, 3}, {2000, 3}, {4000, 3}, {8000, 3}, {16000, 3}},
                                 16000}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return info.param.name; });

// A lost first try ends the search with no held rate; the three holds after it would otherwise
// settle a rate and raise highest.
TEST(RateSearch, IgnoresOutcomesOnceDone) {
    RateSearch search(kRules);
    search.record(false);
    ASSERT_TRUE(search.done());
    search.record(true);
    search.record(true);
    search.record(true);
    EXPECT_TRUE(search.done());
    EXPECT_EQ(search.highest(), 0);
}

struct SpreadCase {
    std::vector<double> values;
    double median, least, most;
};

TEST(SpreadOverRuns, IsTheMedianAndTheRange) {
    // An even count takes the mean of the two middle values, 2000 and 3000 giving 2500; no values
    // give zeros.
    const SpreadCase cases[] = {
        {{}, 0, 0, 0},
        {{7000}, 7000, 7000, 7000},
        {{24000, 8000, 16000}, 16000, 8000, 24000},
        {{4000, 1000, 3000, 2000}, 2500, 1000, 4000},
        {{6000, 6000, 1000, 6000, 2000}, 6000, 1000, 6000},
    };
    for (const SpreadCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const Spread spread = spread_of(c.values);
        EXPECT_EQ(spread.median, c.median);
        EXPECT_EQ(spread.least, c.least);
        EXPECT_EQ(spread.most, c.most);
    }
}

// Zeros take part in the median: one 0 among 4000 and 6000 still gives 4000, while two of three
// make the median 0 and the figure the loss message.
TEST(HighestRateFigure, SaysASideLostReportsAtTheFirstRateInsteadOfAFigure) {
    const struct {
        std::vector<double> highest;
        std::string figure;
    } cases[] = {
        {{8000, 4000, 6000}, "     6000 (4000-8000)"},
        {{0, 4000, 6000}, "     4000 (0-6000)"},
        {{0}, "lost reports at the first rate tried, 1000/s"},
        {{0, 0, 4000}, "lost reports at the first rate tried, 1000/s (in 2 of 3 searches)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.highest));
        EXPECT_EQ(highest_rate_figure(c.highest, 1000), c.figure);
    }
}

// Medians 6000 and 4000 give 1.500; a median of 0 on either side, as 0, 0, 8000 has, gives no
// ratio.
TEST(HighestRateRatio, IsNoneWhereASideHasNoFigure) {
    const struct {
        std::vector<double> library, hidapi;
        std::string ratio;
    } cases[] = {
        {{6000, 8000, 4000}, {4000}, "1.500"},
        {{0}, {4000}, "none, a side lost reports at the first rate tried"},
        {{4000}, {0, 0, 8000}, "none, a side lost reports at the first rate tried"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.library) + " / " +
                     ::testing::PrintToString(c.hidapi));
        EXPECT_EQ(highest_rate_ratio(c.library, c.hidapi), c.ratio);
    }
}

}  // namespace
}  // namespace morvane::bench
