// A remote session (e2e/remote_session.h) that an interruption
// (interruption.h) ends: its simpad-run is among the processes that get
// SIGTERM, and its folder goes.
#pragma once

#include <optional>

#include "e2e/remote_session.h"

namespace morvane::bench {

class WatchedSession {
  public:
    explicit WatchedSession(const e2e::SessionOptions &options);
    // Ends the session if it was not ended, and removes its folder.
    ~WatchedSession();
    WatchedSession(const WatchedSession &) = delete;
    WatchedSession &operator=(const WatchedSession &) = delete;

    e2e::RemoteSession *operator->() { return &*session_; }

  private:
    std::optional<e2e::RemoteSession> session_;
    int made_ = -1;
};

}  // namespace morvane::bench
