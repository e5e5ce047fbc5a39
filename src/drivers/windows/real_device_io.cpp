// An open pad: its handle and two events, reads with a completion routine
// and an interrupt, feature and output reports.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/driver_input.h"
#include "drivers/windows/device_params.h"
#include "drivers/windows/real_driver.h"
#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"
#include "drivers/windows/windows_error.h"
#include "morvane/morvane-input.h"

namespace morvane::windows {
namespace {

// The threads reading each record, so that a close from another thread
// waits for them to leave before the handles go.
class Readers {
  public:
    void enter(const morvane_device *device) {
        std::lock_guard lock(mutex_);
        entries_.push_back({device, std::this_thread::get_id()});
    }
    void leave(const morvane_device *device) {
        std::lock_guard lock(mutex_);
        auto found =
            std::find(entries_.begin(), entries_.end(), Entry{device, std::this_thread::get_id()});
        if (found != entries_.end())
            entries_.erase(found);
        left_.notify_all();
    }
    bool active(const morvane_device *device) {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry &e) { return e.device == device; });
    }
    // Waits until no other thread reads the record.
    void wait_for_others(const morvane_device *device) {
        std::unique_lock lock(mutex_);
        left_.wait(lock, [&] {
            return std::none_of(entries_.begin(), entries_.end(), [&](const Entry &e) {
                return e.device == device && e.thread != std::this_thread::get_id();
            });
        });
    }

  private:
    struct Entry {
        const morvane_device *device;
        std::thread::id thread;
        bool operator==(const Entry &) const = default;
    };
    std::mutex mutex_;
    std::condition_variable left_;
    std::vector<Entry> entries_;
};

Readers &readers() {
    static auto *r = new Readers;
    return *r;
}

class ReaderScope {
  public:
    explicit ReaderScope(const morvane_device *device) : device_(device) {
        readers().enter(device_);
    }
    ~ReaderScope() { readers().leave(device_); }
    ReaderScope(const ReaderScope &) = delete;
    ReaderScope &operator=(const ReaderScope &) = delete;

  private:
    const morvane_device *device_;
};

bool is_open(const morvane_device *device) {
    return device_is_open(device);
}

void close_if_open(morvane_device *device) {
    if (is_open(device))
        morvane_close_device(device);
}

// Waits, alertably, until the slot's completion routine has run.
void finish_read(Port &system, morvane_device *device, ReadSlot &slot, bool cancel) {
    if (!slot.completed && cancel)
        system.cancel_read(params(device).handle, slot);
    while (!slot.completed) system.wait_alertably();
    system.end_read(slot);
}

// A feature or output call shorter than the device's report goes through
// a buffer of the report's length.
template <typename Call>
bool with_report_length(uint8_t *buffer, size_t length, uint16_t report_length, bool copy_back,
                        Call call) {
    if (length >= report_length)
        return call(buffer, length);
    std::vector<uint8_t> padded(report_length, 0);
    std::memcpy(padded.data(), buffer, length);
    const bool done = call(padded.data(), padded.size());
    if (done && copy_back)
        std::memcpy(buffer, padded.data(), length);
    return done;
}

// Windows fills every read to the interface's input length, so the count
// read is not the report's: a report of a known id is handed on with its
// own length. A read shorter than that, or of an unknown id, keeps its
// count, and the parse refuses it.
size_t report_length(std::vector<uint8_t> &buffer, uint32_t transferred) {
    if (transferred == 0)
        return 0;
    const size_t expected = morvane_get_input_report_expected_length(buffer.data());
    return expected != 0 && expected <= transferred ? expected : transferred;
}

ReportLengths lengths_of(morvane_device *device) {
    ReportLengths lengths;
    if (!port().report_lengths(params(device).handle, lengths))
        lengths = ReportLengths{};
    return lengths;
}

}  // namespace

bool read_in_progress(const morvane_device *device) {
    return readers().active(device);
}

// Guards the record's handles between a wake-up (from a close or an unplug
// notice on any thread) and the close that ends them.
std::mutex &handles_mutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

void wake_blocked_read(morvane_device *device) {
    std::lock_guard lock(handles_mutex());
    if (params(device).interruptEvent != nullptr)
        port().signal_event(params(device).interruptEvent);
}

}  // namespace morvane::windows

extern "C" {

morvane_error_code morvane_real_open_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    Port &system = port();
    Handle handle = system.open_device(device->path != nullptr ? device->path : "");
    if (handle == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    DeviceParams &p = params(device);
    {
        std::lock_guard lock(handles_mutex());
        p.handle = handle;
        p.interruptEvent = system.create_event();
        p.readEvent = system.create_event();
        p.readUntilDoneThread = nullptr;
    }
    if (p.interruptEvent == nullptr || p.readEvent == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        morvane_real_close_device(device);
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_close_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    // A reader on another thread has been interrupted; it leaves before the
    // handles it waits on are closed.
    readers().wait_for_others(device);
    Port &system = port();
    DeviceParams &p = params(device);
    std::lock_guard lock(handles_mutex());
    for (void **handle : {&p.handle, &p.interruptEvent, &p.readEvent}) {
        if (*handle != nullptr)
            system.close_handle(*handle);
        *handle = nullptr;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_device_read(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    if (device == nullptr || !is_open(device)) {
        MORVANE_REPORT_ERROR("Device isn't open.");
        return MORVANE_CODE_ERROR;
    }
    ReaderScope reading(device);
    // The record may have been closed between the test and the entry.
    if (!is_open(device)) {
        MORVANE_REPORT_ERROR("Device isn't open.");
        return MORVANE_CODE_ERROR;
    }
    Port &system = port();
    const size_t length = std::max<size_t>(kReadBufferLength, lengths_of(device).input);
    std::vector<uint8_t> buffer(length, 0);
    ReadSlot slot;
    if (!system.start_read(params(device).handle, params(device).readEvent, buffer.data(),
                           buffer.size(), slot)) {
        MORVANE_REPORT_WINDOWS_ERROR();
        close_if_open(device);
        return MORVANE_CODE_ERROR;
    }
    const Wake wake = system.wait_read(params(device).interruptEvent, params(device).readEvent);
    if (wake == Wake::Failed)
        MORVANE_REPORT_WINDOWS_ERROR();
    // Whatever woke the wait, the read is over before the buffer goes.
    const bool completed_alone = wake == Wake::Apc && slot.completed;
    finish_read(system, device, slot, !completed_alone);

    if (wake == Wake::Interrupt) {
        close_if_open(device);
        return MORVANE_CODE_SUCCESS;
    }
    if (wake == Wake::Failed) {
        close_if_open(device);
        return MORVANE_CODE_ERROR;
    }
    if (!completed_alone)
        return MORVANE_CODE_SUCCESS;
    if (slot.error == kErrorOperationAborted)
        return MORVANE_CODE_SUCCESS;
    if (slot.error != 0) {
        MORVANE_REPORT_ERROR("Device read callback error: %ul", static_cast<unsigned>(slot.error));
        close_if_open(device);
        return MORVANE_CODE_ERROR;
    }
    morvane::hand_input_to_library(device, buffer.data(), report_length(buffer, slot.bytes));
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_hid_set_output_report(morvane_device *device, uint8_t *buffer,
                                                      size_t length) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    const ReportLengths lengths = lengths_of(device);
    const bool written =
        with_report_length(buffer, length, lengths.output, false, [&](uint8_t *bytes, size_t size) {
            return port().write_output(params(device).handle, bytes, size, kOutputTimeoutMs);
        });
    if (!written) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_hid_set_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    const bool done = with_report_length(
        buffer, length, lengths_of(device).feature, false, [&](uint8_t *bytes, size_t size) {
            return port().set_feature(params(device).handle, bytes, size);
        });
    if (!done) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_hid_get_feature_report(morvane_device *device, uint8_t *buffer,
                                                       size_t length) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    const bool done = with_report_length(
        buffer, length, lengths_of(device).feature, true, [&](uint8_t *bytes, size_t size) {
            return port().get_feature(params(device).handle, bytes, size);
        });
    if (!done) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_free_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return MORVANE_CODE_SUCCESS;
    morvane::release_record(device);
    morvane::windows::forget_params(device);
    morvane::free_listed_record(device);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
