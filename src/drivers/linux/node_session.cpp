// Sessions of open hidraw nodes; see node_session.h.
#include "drivers/linux/node_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "device/device_record.h"

namespace morvane::real {

struct NodeSession {
    int node_fd = -1;
    int wake_fd = -1;
    std::mutex mutex;
    std::condition_variable idle;
    int users = 0;
    bool ending = false;

    NodeSession() = default;
    NodeSession(const NodeSession &) = delete;
    NodeSession &operator=(const NodeSession &) = delete;
    // A session dropped with its record (freed without a close) closes its
    // wake-up descriptor; the node's descriptor is left as it is.
    ~NodeSession() {
        if (wake_fd >= 0)
            close(wake_fd);
    }
};

namespace {

// Only this driver's records carry a session as their driver state.
std::shared_ptr<NodeSession> find(morvane_device *device) {
    return std::static_pointer_cast<NodeSession>(record::driver_state(device));
}

void wake(NodeSession &session) {
    const uint64_t one = 1;
    // The counter only grows; it stays readable until the session ends.
    while (write(session.wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool start_session(morvane_device *device, int node_fd) {
    int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0)
        return false;
    auto session = std::make_shared<NodeSession>();
    session->node_fd = node_fd;
    session->wake_fd = wake_fd;
    // A record opened again without a close between keeps one session; the
    // one it replaces closes its wake-up descriptor when its last use ends.
    record::set_driver_state(device, std::move(session));
    return true;
}

bool wake_session(morvane_device *device) {
    auto session = find(device);
    if (!session)
        return false;
    wake(*session);
    return true;
}

int end_session(morvane_device *device) {
    auto session = std::static_pointer_cast<NodeSession>(record::take_driver_state(device));
    if (!session)
        return -1;
    std::unique_lock lock(session->mutex);
    session->ending = true;
    wake(*session);
    session->idle.wait(lock, [&] { return session->users == 0; });
    close(session->wake_fd);
    session->wake_fd = -1;
    return session->node_fd;
}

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

int NodeUse::node_fd() const {
    return session_->node_fd;
}

int NodeUse::wake_fd() const {
    return session_->wake_fd;
}

}  // namespace morvane::real
