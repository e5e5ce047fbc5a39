// How the highest paced rate without loss is printed: a side's figure over
// the searches, and the ratio of two sides' figures.
#pragma once

#include <string>
#include <vector>

namespace morvane::bench {

// The figure of a side whose searches found `highest` (one rate a search, 0
// where the first rate tried, `first`, lost reports): "median (least-most)"
// in reports a second, or, when the median is 0, that it lost reports at
// the first rate tried (in how many of the searches, when there were more).
std::string highest_rate_figure(const std::vector<double> &highest, double first);

// The ratio of the medians of `library` and `hidapi` (as for
// highest_rate_figure), or why there is none when a side has no figure.
std::string highest_rate_ratio(const std::vector<double> &library,
                               const std::vector<double> &hidapi);

}  // namespace morvane::bench
