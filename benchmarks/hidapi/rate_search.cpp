// The rate search; see rate_search.h.
#include "rate_search.h"

namespace morvane::bench {

RateSearch::RateSearch(RateSearchRules rules) : rules_(rules), next_(rules.first) {}

// Ignored once done. A loss settles the rate at once; a hold settles it only when rules_.tries in
// a row have held.
void RateSearch::record(bool held) {
    if (done_)
        return;
    if (!held) {
        failed_ = next_;
    } else if (++held_tries_ < rules_.tries) {
        return;  // the same rate again
    } else {
        held_ = next_;
    }
    held_tries_ = 0;
    advance();
}

void RateSearch::advance() {
    if (failed_ == 0) {
        next_ *= 2;
        done_ = next_ > rules_.ceiling;
    } else if (held_ == 0 || halvings_ == rules_.halvings) {
        done_ = true;
    } else {
        ++halvings_;
        // Bisects the gap: held 4000 and failed 8000 give 6000.
        next_ = (held_ + failed_) / 2;
    }
}

}  // namespace morvane::bench
