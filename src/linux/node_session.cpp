// Sessions of open hidraw nodes; see node_session.h.
#include "linux/node_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace morvane::real {

// One session per record in sessions(): the hidraw descriptor and an eventfd that readers watch
// beside it. users counts the live NodeUse objects, and ending (set under mutex) keeps new ones
// from joining.
struct NodeSession {
    int node_fd = -1;
    int wake_fd = -1;
    std::mutex mutex;
    std::condition_variable idle;
    int users = 0;
    bool ending = false;
};

namespace {

// Guards only the map; each session's counters are guarded by its own mutex.
std::mutex sessions_mutex;
// Never destroyed: a read thread may still use it while the program exits.
std::map<morvane_device *, std::shared_ptr<NodeSession>> &sessions() {
    static auto *all = new std::map<morvane_device *, std::shared_ptr<NodeSession>>;
    return *all;
}

// Returns a shared_ptr copy, so the session stays alive for the caller even after end_session has
// erased it from the map.
std::shared_ptr<NodeSession> find(morvane_device *device) {
    std::lock_guard lock(sessions_mutex);
    auto it = sessions().find(device);
    return it == sessions().end() ? nullptr : it->second;
}

void wake(NodeSession &session) {
    const uint64_t one = 1;
    // The counter only grows; it stays readable until the session ends.
    while (write(session.wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace

// If the eventfd cannot be made, nothing is stored and false is returned; node_fd is then not kept
// anywhere.
bool start_session(morvane_device *device, int node_fd) {
    int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0)
        return false;
    auto session = std::make_shared<NodeSession>();
    session->node_fd = node_fd;
    session->wake_fd = wake_fd;
    std::shared_ptr<NodeSession> stale;
    {
        std::lock_guard lock(sessions_mutex);
        // operator[] inserts an empty slot when the record has none, so stale is null on a first
        // open.
        auto &slot = sessions()[device];
        stale = std::move(slot);
        slot = std::move(session);
    }
    // A record opened again without a close between keeps one session.
    if (stale)
        close(stale->wake_fd);
    return true;
}

bool wake_session(morvane_device *device) {
    auto session = find(device);
    if (!session)
        return false;
    wake(*session);
    return true;
}

// Erasing the entry first means no new find() can reach the session. Returns -1 when there is
// none, otherwise the node descriptor, which is left open for the caller.
int end_session(morvane_device *device) {
    std::shared_ptr<NodeSession> session;
    {
        std::lock_guard lock(sessions_mutex);
        auto it = sessions().find(device);
        if (it == sessions().end())
            return -1;
        session = std::move(it->second);
        sessions().erase(it);
    }
    std::unique_lock lock(session->mutex);
    session->ending = true;
    wake(*session);
    // wait drops the mutex while blocked, so each NodeUse destructor can take it to decrement
    // users.
    session->idle.wait(lock, [&] { return session->users == 0; });
    close(session->wake_fd);
    session->wake_fd = -1;
    return session->node_fd;
}

// Ends the session the same way and drops the returned descriptor.
void forget_session(morvane_device *device) {
    (void)end_session(device);
}

// Joins only a session that exists and is not ending; otherwise session_ stays empty.
NodeUse::NodeUse(morvane_device *device) {
    auto session = find(device);
    if (!session)
        return;
    std::lock_guard lock(session->mutex);
    if (session->ending)
        return;
    ++session->users;
    session_ = std::move(session);
}

NodeUse::~NodeUse() {
    if (!session_)
        return;
    std::lock_guard lock(session_->mutex);
    if (--session_->users == 0)
        session_->idle.notify_all();
}

// Both accessors dereference session_ unchecked: they are valid only on a NodeUse that joined a
// session.
int NodeUse::node_fd() const {
    return session_->node_fd;
}

int NodeUse::wake_fd() const {
    return session_->wake_fd;
}

}  // namespace morvane::real
