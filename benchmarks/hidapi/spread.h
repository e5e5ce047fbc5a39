// A figure measured over several runs: its median and its range.
#pragma once

#include <vector>

namespace morvane::bench {

struct Spread {
    double median = 0;  // of an even count, the mean of the middle two
    double least = 0;
    double most = 0;
};

// All zero for no values.
Spread spread_of(std::vector<double> values);

}  // namespace morvane::bench
