// What every remote-session driver shares around its dispatch: the guard
// between its slot calls and its destroy, and the whole-message write under
// the channel's lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-serial.h"

namespace morvane::remote {

// Slot calls take the dispatch through a Use; stop() makes the dispatch fail
// its pending and later requests, waits until no call is inside and hands
// the dispatch back for destruction. A Use that finds no dispatch gives
// null and must send nothing.
class DispatchGuard {
  public:
    class Use {
      public:
        explicit Use(DispatchGuard &guard);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;
        morvane_serial_dispatch *get() const { return dispatch_; }

      private:
        DispatchGuard &guard_;
        morvane_serial_dispatch *dispatch_;
    };

    void start(morvane_serial_dispatch *dispatch);
    // The running dispatch, or null.
    morvane_serial_dispatch *current();
    // Fails the running dispatch's pending and later requests (the channel
    // is gone); calls keep finding it until stop().
    void fail_requests();
    // Null when none was running.
    morvane_serial_dispatch *stop();

  private:
    std::mutex mutex_;
    std::condition_variable left_;
    morvane_serial_dispatch *dispatch_ = nullptr;
    int users_ = 0;
};

// Writes some bytes of a message: true with the count taken, false after it
// reported its failure.
using WriteSome = std::function<bool(const uint8_t *bytes, uint32_t length, uint32_t &written)>;

// Sends all `length` bytes under `lock`, again and again after short
// writes; a failure, or a write that takes nothing, fails the message.
morvane_error_code write_whole(std::mutex &lock, const uint8_t *bytes, uint32_t length,
                               const WriteSome &write_some);

// Slot calls through the guard: 0 and nothing sent without a dispatch.
using DeviceOperation = morvane_error_code (*)(morvane_serial_dispatch *, morvane_device *);
using ReportOperation = morvane_error_code (*)(morvane_serial_dispatch *, morvane_device *,
                                               uint8_t *, size_t);
morvane_error_code guarded_list(DispatchGuard &guard, morvane_device_driver *table,
                                morvane_device **devices);
morvane_error_code guarded_device(DispatchGuard &guard, DeviceOperation operation,
                                  morvane_device *device);
morvane_error_code guarded_report(DispatchGuard &guard, ReportOperation operation,
                                  morvane_device *device, uint8_t *buffer, size_t length);

// Under the open-device lock, every device of the driver leaves the
// open-device list: an open one through morvane_close_device.
void close_driver_devices(morvane_device_driver *table);

// Lists the devices of every driver and announces each to the hot-plug
// callbacks as attached.
void announce_attached_devices();

}  // namespace morvane::remote
