// The driver's start and stop and its hot-plug thread: a udev monitor on
// hidraw nodes, polled beside a wake-up descriptor so that a stop is
// immediate.
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "device/hotplug_callbacks.h"
#include "drivers/linux/real_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

// The monitor and the wake-up descriptor, released when both the thread and
// the driver have let go of them (a stop from a hot-plug callback cannot
// join the thread it runs on, so the thread may outlive the stop).
struct Monitor {
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    int wake_fd = -1;

    Monitor() = default;
    Monitor(const Monitor &) = delete;
    Monitor &operator=(const Monitor &) = delete;
    ~Monitor() {
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
        if (context != nullptr)
            udev_unref(context);
        if (wake_fd >= 0)
            close(wake_fd);
    }
};

// One started thread's own stop flag and end signal. Each thread has its
// own, so a thread that a stop from its own hot-plug callback detached
// cannot be set running again by the next start, and signals its end to no
// one else's waiters.
struct ThreadControl {
    std::atomic<bool> stop{false};
    std::mutex ended_mutex;
    std::condition_variable ended_signal;
    bool ended = false;

    void wait_until_ended() {
        std::unique_lock lock(ended_mutex);
        ended_signal.wait(lock, [this] { return ended; });
    }
};

// Process-wide state of the thread. Built on first use and never destroyed:
// a program may return from main (or call exit on another thread) without
// morvane_destroy, while the thread still runs, and static destructors must
// then find nothing of ours to destroy, a joinable thread least of all.
struct HotplugState {
    std::mutex driver_mutex;  // start and stop
    bool started = false;
    std::shared_ptr<Monitor> monitor;
    std::thread thread;
    std::atomic<uint8_t> running{0};
    std::atomic<int> live_threads{0};
    // The control of the thread started last; morvane_real_thread_wait
    // waits for its end without joining, so that only the stop joins. Its
    // own lock, so that a wait never waits for a stop.
    std::mutex control_mutex;
    std::shared_ptr<ThreadControl> control;
};

HotplugState &hotplug() {
    static auto *state = new HotplugState;
    return *state;
}

void handle_event(udev_device *device) {
    const char *node = udev_device_get_devnode(device);
    const char *action = udev_device_get_action(device);
    const char *subsystem = udev_device_get_subsystem(device);
    if (node == nullptr || action == nullptr || subsystem == nullptr)
        return;
    if (strcmp(subsystem, "hidraw") != 0)
        return;
    morvane_hotplug_type type;
    if (strcmp(action, "add") == 0)
        type = MORVANE_HOTPLUG_ATTACHED;
    else if (strcmp(action, "remove") == 0)
        type = MORVANE_HOTPLUG_DETACHED;
    else
        return;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Detected hotplug event: path: %s, type: %s, subsystem: %s", node, action,
                subsystem);
    // Called from a snapshot of the list, so a callback may unregister itself.
    morvane::hotplug::notify(type, node);
}

void drain(int wake_fd) {
    uint64_t count = 0;
    while (read(wake_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void morvane_hotplug_thread(std::shared_ptr<Monitor> owned,
                            std::shared_ptr<ThreadControl> control) {
    MORVANE_FUNCTION_SCOPE();
    udev_monitor *monitor = owned->monitor;
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {owned->wake_fd, POLLIN, 0}};
    while (!control->stop.load()) {
        if (poll(fds, 2, -1) <= 0)
            continue;  // a signal: test the flag again
        if (fds[1].revents != 0) {
            drain(owned->wake_fd);  // woken by the stop
            continue;
        }
        if ((fds[0].revents & POLLNVAL) != 0) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                        "The udev monitor was closed; hotplug "
                        "events are no longer reported.");
            break;
        }
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        if (udev_device *device = udev_monitor_receive_device(monitor); device != nullptr) {
            handle_event(device);
            udev_device_unref(device);
        }
    }
    owned.reset();
    hotplug().live_threads.fetch_sub(1);
    std::lock_guard lock(control->ended_mutex);
    control->ended = true;
    control->ended_signal.notify_all();
}

// Makes the monitor on the calling thread, so that a failure leaves no
// thread behind (and no loop that spins without a monitor).
bool start_hotplug_thread() {
    auto state = std::make_shared<Monitor>();
    state->context = udev_new();
    if (state->context != nullptr)
        state->monitor = udev_monitor_new_from_netlink(state->context, "udev");
    if (state->monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "hidraw", nullptr) < 0 ||
         udev_monitor_enable_receiving(state->monitor) < 0)) {
        udev_monitor_unref(state->monitor);
        state->monitor = nullptr;
    }
    if (state->monitor != nullptr)
        state->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->monitor == nullptr || state->wake_fd < 0) {
        const int error = errno;
        MORVANE_REPORT_ERROR(
            "Problem creating a udev monitor, hotplug events are not reported "
            "(%i): %s\n",
            error, strerror(error));
        return false;
    }
    HotplugState &hot = hotplug();
    auto control = std::make_shared<ThreadControl>();
    hot.running.store(1);
    hot.live_threads.fetch_add(1);
    try {
        hot.thread = std::thread(morvane_hotplug_thread, state, control);
    } catch (const std::system_error &failure) {
        hot.running.store(0);
        hot.live_threads.fetch_sub(1);
        MORVANE_REPORT_ERROR("Problem starting the hotplug thread: %s\n", failure.what());
        return false;
    }
    hot.monitor = std::move(state);
    std::lock_guard lock(hot.control_mutex);
    hot.control = std::move(control);
    return true;
}

void stop_hotplug_thread() {
    HotplugState &hot = hotplug();
    if (!hot.thread.joinable())
        return;
    hot.running.store(0);
    hot.control->stop.store(true);
    const uint64_t one = 1;
    while (write(hot.monitor->wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (hot.thread.get_id() == std::this_thread::get_id())
        hot.thread.detach();
    else
        hot.thread.join();
    hot.monitor.reset();
}

}  // namespace

namespace morvane::real {

int hotplug_threads_for_tests() {
    return ::hotplug().live_threads.load();
}

}  // namespace morvane::real

extern "C" {

morvane_error_code morvane_real_driver_init(void) {
    MORVANE_FUNCTION_SCOPE();
    HotplugState &hot = hotplug();
    std::lock_guard lock(hot.driver_mutex);
    if (hot.started)
        return MORVANE_CODE_SUCCESS;  // a second init starts nothing new
    hot.started = true;
    start_hotplug_thread();
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_driver_destroy(morvane_device_driver *) {
    MORVANE_FUNCTION_SCOPE();
    HotplugState &hot = hotplug();
    std::lock_guard lock(hot.driver_mutex);
    if (!hot.started)
        return MORVANE_CODE_SUCCESS;
    stop_hotplug_thread();
    hot.started = false;
    return MORVANE_CODE_SUCCESS;
}

uint8_t morvane_real_thread_running(void) {
    return hotplug().running.load();
}

void morvane_real_thread_wait(void) {
    MORVANE_FUNCTION_SCOPE();
    std::shared_ptr<ThreadControl> control;
    {
        HotplugState &hot = hotplug();
        std::lock_guard lock(hot.control_mutex);
        control = hot.control;
    }
    if (control)
        control->wait_until_ended();
}

}  // extern "C"
