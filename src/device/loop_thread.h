// The thread under a read-until-done loop, as the loop needs it from the
// platform: start, recognise, join, let go, and show itself in the
// record's system parameters. Bodies in device/<platform>/loop_thread*.cpp.
#pragma once

#include <memory>

#include "morvane/morvane-device.h"

namespace morvane::read_loop {

class LoopThread {
  public:
    LoopThread();
    ~LoopThread();
    LoopThread(const LoopThread &) = delete;
    LoopThread &operator=(const LoopThread &) = delete;

    // Runs body(argument) on a new thread; false when none could be made.
    bool start(void (*body)(void *), void *argument);
    // Whether the caller is this thread.
    bool is_current() const;
    // Waits for the thread to end and releases it. Never on the thread itself.
    void join();
    // Lets the thread go without waiting (it ends on its own).
    void release();
    // The value the loop's log lines show.
    void *log_id() const;
    // Records the thread in the device's system parameters, or clears them.
    void publish(morvane_device_os_params &parameters) const;
    static void unpublish(morvane_device_os_params &parameters);

    struct Native;

  private:
    std::unique_ptr<Native> native_;
};

}  // namespace morvane::read_loop
