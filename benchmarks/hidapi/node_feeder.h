// Writes input reports into a simulated pad's hidraw node, as the kernel
// hands a pad's reports to hidraw: each report arrives whole and alone, the
// node holds at most 64 unread reports, and a report that finds it full is
// dropped. (The node is a FIFO; packet mode keeps report boundaries and a
// 64-page pipe holds 64 packets.)
#pragma once

#include <string>

#include "receipts.h"

namespace morvane::bench {

class NodeFeeder {
  public:
    // `node` is the pad's path as the application sees it ("/dev/hidraw0").
    explicit NodeFeeder(const std::string &node);
    ~NodeFeeder();
    NodeFeeder(const NodeFeeder &) = delete;
    NodeFeeder &operator=(const NodeFeeder &) = delete;

    bool ready() const { return fd_ >= 0; }
    const std::string &error() const { return error_; }

    // Writes `receipts.reports()` coordinate reports (report 1, 6 bytes; x
    // and y carry the sequence number) at `per_second`, or back to back
    // when it is 0. Paced reports that find the node full are dropped;
    // back-to-back ones wait for room, so nothing is lost. Returns the
    // number of reports written.
    int feed(Receipts &receipts, double per_second);

  private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace morvane::bench
