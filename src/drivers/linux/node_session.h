// The driver's state of an open hidraw node: its descriptor, a wake-up
// descriptor that a close polls beside it, and a count of the threads that
// are using the descriptor right now. It is kept as the driver's state in
// the record's private record, so freeing the record releases it.
#pragma once

#include <memory>

#include "morvane/morvane-device.h"

namespace morvane::real {

struct NodeSession;

// Starts the session of a record whose node was just opened as `node_fd`.
// Returns false (errno set) when the wake-up descriptor cannot be made.
bool start_session(morvane_device *device, int node_fd);

// Wakes every wait on the record's node at once. Returns false when the
// record has no session (it is not open through this driver).
bool wake_session(morvane_device *device);

// Ends the session: wakes the waits, waits until no thread uses the node
// any more and hands back the node's descriptor for closing, or -1 when the
// record had no session.
int end_session(morvane_device *device);

// The use of a record's node for one poll, read or request. While a use is
// held the descriptor is not closed; a use of a record whose session is
// ending or absent is empty.
class NodeUse {
  public:
    explicit NodeUse(morvane_device *device);
    ~NodeUse();
    NodeUse(const NodeUse &) = delete;
    NodeUse &operator=(const NodeUse &) = delete;

    explicit operator bool() const { return session_ != nullptr; }
    int node_fd() const;
    int wake_fd() const;

  private:
    std::shared_ptr<NodeSession> session_;
};

}  // namespace morvane::real
