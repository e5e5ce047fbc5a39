// The watched remote session; see watched_session.h.
#include "watched_session.h"

#include <filesystem>
#include <string>

#include "interruption.h"

namespace morvane::bench {

// The Undo copies the folder name, so removing the folder does not rely on session_ still
// existing.
WatchedSession::WatchedSession(const e2e::SessionOptions &options) {
    made_ = interruption::made([&] {
        session_.emplace(options);
        const std::string folder = session_->folder();
        return interruption::Undo([folder] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    });
}

// Resetting the optional destroys the RemoteSession.
WatchedSession::~WatchedSession() {
    interruption::undone(made_, [this] { session_.reset(); });
}

}  // namespace morvane::bench
