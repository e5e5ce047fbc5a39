// The printed highest rates; see rate_figures.h.
#include "rate_figures.h"

#include <algorithm>
#include <cstdio>

#include "spread.h"

namespace morvane::bench {

std::string highest_rate_figure(const std::vector<double> &highest, double first) {
    // The median, least and most of the searches come from spread_of.
    const Spread rate = spread_of(highest);
    char text[160];
    // A positive median means a zero-loss rate was found. It is printed 9 wide, followed by the
    // range over the searches.
    if (rate.median > 0) {
        std::snprintf(text, sizeof text, "%9.0f (%.0f-%.0f)", rate.median, rate.least, rate.most);
        return text;
    }
    std::snprintf(text, sizeof text, "lost reports at the first rate tried, %.0f/s", first);
    std::string figure = text;
    // With a single search the count is left out. With several, it counts the searches that found
    // 0, for example " (in 2 of 5 searches)".
    if (highest.size() > 1) {
        std::snprintf(text, sizeof text, " (in %d of %d searches)",
                      static_cast<int>(std::count(highest.begin(), highest.end(), 0.0)),
                      static_cast<int>(highest.size()));
        figure += text;
    }
    return figure;
}

std::string highest_rate_ratio(const std::vector<double> &library,
                               const std::vector<double> &hidapi) {
    const double library_median = spread_of(library).median;
    const double hidapi_median = spread_of(hidapi).median;
    // Both medians must be positive, which also keeps the division from dividing by zero.
    if (library_median <= 0 || hidapi_median <= 0)
        return "none, a side lost reports at the first rate tried";
    char text[32];
    // The ratio is printed to three decimals; for example, 3000/2000 gives "1.500".
    std::snprintf(text, sizeof text, "%.3f", library_median / hidapi_median);
    return text;
}

}  // namespace morvane::bench
