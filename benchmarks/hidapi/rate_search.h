// The search for the highest paced rate a side receives without loss, as
// pure logic over the outcomes of its tries: the caller runs a try at
// next() for a fixed time and records whether it lost nothing.
//
// The rate doubles from the first one until a rate fails, then the gap
// between the highest rate that held and the lowest that failed is halved
// a fixed number of times. A rate holds only when every one of its tries
// held: a single lucky try proves nothing on a machine whose scheduler
// stalls the reader now and then, so one lost report fails the rate at once.
#pragma once

namespace morvane::bench {

struct RateSearchRules {
    double first = 1000;      // reports a second
    double ceiling = 256000;  // no rate above it is tried
    int tries = 3;            // per rate; all of them must hold
    int halvings = 4;         // of the gap, once a rate failed
};

class RateSearch {
  public:
    explicit RateSearch(RateSearchRules rules = {});

    bool done() const { return done_; }
    // The rate of the next try, reports a second.
    double next() const { return next_; }
    // The highest rate all of whose tries held; 0 when the first one failed.
    double highest() const { return held_; }
    // The outcome of a try at next(): true when it lost no report.
    void record(bool held);

  private:
    void advance();

    RateSearchRules rules_;
    double next_;
    double held_ = 0;
    double failed_ = 0;  // 0 until a rate failed
    int held_tries_ = 0;
    int halvings_ = 0;
    bool done_ = false;
};

}  // namespace morvane::bench
