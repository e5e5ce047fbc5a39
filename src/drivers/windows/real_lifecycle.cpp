// Start and stop of "REAL": the device thread with its hidden notice
// window, the wait other drivers use to follow it, and the close of its
// own open devices at stop.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "device/driver_extension.h"
#include "drivers/windows/real_driver.h"
#include "drivers/windows/system_port.h"

namespace morvane::windows {
namespace {

// Driver-wide state. The run flag is read by other drivers' threads.
struct DriverState {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;        // the run flag
    bool started = false;        // init ran and destroy has not yet
    bool destroy_begun = false;  // driver_destroy has cleared the run flag
    bool thread_ended = true;
    bool window_ready = false;
    std::thread thread;
};

DriverState &driver_state() {
    static auto *s = new DriverState;
    return *s;
}

class WindowSink : public NoticeSink {
  public:
    void window_ready(bool /*made*/) override {
        DriverState &s = driver_state();
        std::lock_guard lock(s.mutex);
        s.window_ready = true;
        s.changed.notify_all();
    }
    void device_change(bool arrival, const char *path) override {
        handle_device_change(arrival, path);
    }
    bool keep_running() override { return morvane_real_thread_running() != 0; }
};

void device_thread() {
    MORVANE_FUNCTION_SCOPE();
    WindowSink sink;
    port().run_notice_window(sink);
    DriverState &s = driver_state();
    std::lock_guard lock(s.mutex);
    s.window_ready = true;  // also when the window was never made
    s.thread_ended = true;
    s.changed.notify_all();
}

// A remote driver, reached by name: it may not be registered at all.
morvane_device_driver *registered_driver(const char *name) {
    morvane_list *drivers = morvane_get_drivers();
    for (morvane_list_item *item = drivers != nullptr ? drivers->first : nullptr; item != nullptr;
         item = item->next) {
        auto *driver = static_cast<morvane_device_driver *>(item->ptr);
        if (driver->get_name != nullptr && std::strcmp(driver->get_name(), name) == 0)
            return driver;
    }
    return nullptr;
}

void wait_for_remote_driver(const char *name) {
    morvane_device_driver *driver = registered_driver(name);
    if (driver != nullptr && driver->thread_running != nullptr && driver->wait_thread != nullptr &&
        driver->thread_running() != 0)
        driver->wait_thread();
}

void close_own_devices(morvane_device_driver *driver) {
    morvane_lock_open_devices();
    morvane_list *open_devices = morvane_get_open_devices();
    morvane_list_item *item = open_devices != nullptr ? open_devices->first : nullptr;
    while (item != nullptr) {
        morvane_list_item *next = item->next;  // the close removes the item
        auto *device = static_cast<morvane_device *>(item->ptr);
        if (device->driver == driver && device->open != 0)
            morvane_close_device(device);
        item = next;
    }
    morvane_unlock_open_devices();
}

}  // namespace
}  // namespace morvane::windows

extern "C" {

const char *morvane_real_get_driver_name(void) {
    return "REAL";
}

void morvane_real_shutdown(void) {}

morvane_error_code morvane_real_driver_init(void) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    DriverState &s = driver_state();
    {
        std::unique_lock lock(s.mutex);
        if (s.started)
            return MORVANE_CODE_SUCCESS;  // a second init starts nothing new
        s.started = true;
        s.running = true;
        s.destroy_begun = false;
        s.thread_ended = false;
        s.window_ready = false;
    }
    morvane_lock_open_devices();
    if (morvane_get_open_devices() == nullptr)
        morvane_set_open_devices(morvane_create_list());
    morvane_unlock_open_devices();
    s.thread = std::thread(device_thread);
    // The window exists before init returns, so that a stop right after
    // reaches it.
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.window_ready; });
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_driver_destroy(morvane_device_driver *driver) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    DriverState &s = driver_state();
    std::thread thread;
    {
        std::lock_guard lock(s.mutex);
        if (!s.started)
            return MORVANE_CODE_SUCCESS;
        s.running = false;
        s.destroy_begun = true;
        s.changed.notify_all();
        thread = std::move(s.thread);
    }
    port().close_notice_window();
    if (thread.joinable())
        thread.join();
    wait_for_remote_driver("MSRDP");
    wait_for_remote_driver("CITRIXVC");
    close_own_devices(driver);
    std::lock_guard lock(s.mutex);
    s.started = false;
    return MORVANE_CODE_SUCCESS;
}

uint8_t morvane_real_thread_running(void) {
    morvane::windows::DriverState &s = morvane::windows::driver_state();
    std::lock_guard lock(s.mutex);
    return s.running ? 1 : 0;
}

// Returns once the device thread has ended and the stop has begun: a
// watcher that loops on thread_running cannot spin on a thread that ended
// early.
void morvane_real_thread_wait(void) {
    MORVANE_FUNCTION_SCOPE();
    morvane::windows::DriverState &s = morvane::windows::driver_state();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.thread_ended && s.destroy_begun; });
}

constinit MORVANE_API morvane_device_driver morvane_real_driver =
    morvane::platform::local_driver_table();

}  // extern "C"

namespace morvane::platform {

morvane_device_driver *local_driver() {
    static constexpr DriverExtension extension{.wake_blocked_read = windows::wake_blocked_read};
    set_driver_extension(&morvane_real_driver, &extension);
    return &morvane_real_driver;
}

}  // namespace morvane::platform
