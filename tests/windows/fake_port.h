// A scripted stand-in for the system behind the Windows drivers' ports:
// HID interfaces, handles, auto-reset events, overlapped reads whose
// completion runs on the reading thread during its alertable wait, the
// notice window's thread, the registry and the module loader.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"

namespace morvane::windows::testing {

// One scripted HID interface, found by its path: open_device, attributes, device_string and
// report_lengths all look it up by the name its handle was opened with.
struct FakeInterface {
    std::string path;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string manufacturer;
    std::string product_name;
    // Only the input length is used here, by complete_read, to pad successful reads; with the
    // default, every successful read becomes 231 bytes.
    ReportLengths lengths{231, 0, 0};
    // False makes open_device return null for this path, and no handle is made.
    bool opens = true;
    bool attributes_read = true;  // the HID attributes can be read
};

// Implements Port from scripted public fields and records what the code under test asks of it.
// Handles are entries in a map, so a close of a handle that is not in it is counted instead of
// failing. One mutex and one condition variable cover handles, events, pending reads and notices,
// and every blocking call here waits on changed_.
class FakePort : public Port {
  public:
    // --- script ---
    std::vector<FakeInterface> interfaces;
    bool set_opens = true;
    // When set, interface_path fails at exactly that index, while enum_interface still reports the
    // index as found.
    std::optional<uint32_t> detail_fails_at;  // interface_path fails at this index
    bool window_made = true;
    // open_key hands out a pointer to the stored vector as the key handle, and value_count and
    // read_value cast it back.
    std::map<int, std::optional<std::vector<RegistryValue>>> hives;  // nullopt: no key
    // load_module returns a pointer to the map's stored value as the module handle, and
    // find_export reads the entry point back through it.
    std::map<std::string, void *> modules;        // path -> plugin_get_driver (null: no export)
    std::vector<std::string> loaded;              // paths in load order
    std::vector<bool> altered;                    // altered search path per load
    std::map<std::string, Handle> named_modules;  // load_named_module by name
    std::vector<std::string> named_loads;         // names asked for, in order
    std::vector<Handle> freed_modules;
    uint32_t error_code = 0;                // last_error()
    std::map<uint32_t, std::string> texts;  // error_text()

    // --- observation ---
    int open_handles() {
        // Counts every live handle: interface sets, devices and events alike.
        std::lock_guard lock(mutex_);
        return static_cast<int>(handles_.size());
    }
    int closes_of_unknown_handles() {
        std::lock_guard lock(mutex_);
        return bad_closes_;
    }

    // Completes the pending read on a device handle with bytes or an error.
    // As Windows does, a successful read transfers the interface's whole
    // input length: the bytes, then zeros.
    void complete_read(Handle device, std::vector<uint8_t> bytes, uint32_t error = 0) {
        std::lock_guard lock(mutex_);
        auto handle = handles_.find(device);
        const FakeInterface *pad = handle != handles_.end() ? find(handle->second) : nullptr;
        // Errors and unknown handles skip the padding; with the default lengths, a two-byte
        // success becomes 231 bytes, 229 of them zeros.
        if (error == 0 && pad != nullptr && bytes.size() < pad->lengths.input)
            bytes.resize(pad->lengths.input, 0);
        // Goes to the first pending read on the device that has no completion yet; when there is
        // none, the bytes are dropped.
        complete_pending(device, std::move(bytes), error);
    }
    // Completes the pending read with exactly these bytes: a transfer
    // shorter than the interface's input length.
    void complete_short_read(Handle device, std::vector<uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        complete_pending(device, std::move(bytes), 0);
    }
    // Waits until a read waits on the device handle.
    void wait_for_blocked_read(Handle device) {
        std::unique_lock lock(mutex_);
        // Ready once wait_read has marked a read on this device as waiting, so a completion sent
        // after this call reaches a thread that is already in its wait.
        changed_.wait(lock, [&] {
            for (auto &[slot, pending] : pending_)
                if (pending.device == device && pending.waiting)
                    return true;
            return false;
        });
    }
    // A notice handed to the window's thread; returns once it was handled.
    void send_notice(bool arrival, const std::string &path) {
        std::unique_lock lock(mutex_);
        notices_.push_back({arrival, path});
        changed_.notify_all();
        // Returns only when the queue is empty and run_notice_window has finished the sink call,
        // so the notice's effects are visible to the caller; with no window thread running, it
        // blocks.
        changed_.wait(lock, [&] { return notices_.empty() && !handling_notice_; });
    }
    int reads_cancelled() {
        std::lock_guard lock(mutex_);
        return cancels_;
    }
    Handle device_handle_of(const std::string &path) {
        std::lock_guard lock(mutex_);
        // Returns the first live handle opened with that path, or null once it is closed.
        for (auto &[handle, name] : handles_)
            if (name == path)
                return handle;
        return nullptr;
    }

    // --- Port ---
    uint32_t last_error() override { return error_code; }
    std::string error_text(uint32_t code) override {
        auto found = texts.find(code);
        // A code that is not scripted yields an empty text.
        return found != texts.end() ? found->second : "";
    }

    Handle open_interface_set() override { return set_opens ? new_handle("set") : nullptr; }
    EnumResult enum_interface(Handle, uint32_t index) override {
        // Any index below the interface count is found; its path is read later by interface_path.
        return index < interfaces.size() ? EnumResult::Found : EnumResult::NoMore;
    }
    bool interface_path(Handle, uint32_t index, std::string &path) override {
        if (detail_fails_at && *detail_fails_at == index)
            return false;
        // at throws for an index past the list, which enum_interface never reports as found.
        path = interfaces.at(index).path;
        return true;
    }
    void close_interface_set(Handle set) override { close_handle(set); }

    Handle open_device(const std::string &path) override {
        const FakeInterface *found = find(path);
        return found != nullptr && found->opens ? new_handle(path) : nullptr;
    }
    bool attributes(Handle device, uint16_t &vendor, uint16_t &product) override {
        // Looks up by the handle's name, so a closed or unknown handle finds no interface and
        // fails.
        const FakeInterface *found = find(name_of(device));
        if (found == nullptr || !found->attributes_read)
            return false;
        vendor = found->vendor;
        product = found->product;
        return true;
    }
    bool device_string(Handle device, DeviceString which, std::string &text) override {
        const FakeInterface *found = find(name_of(device));
        if (found == nullptr)
            return false;
        // Any kind other than Manufacturer returns the product name.
        text = which == DeviceString::Manufacturer ? found->manufacturer : found->product_name;
        return true;
    }
    bool report_lengths(Handle device, ReportLengths &lengths) override {
        const FakeInterface *found = find(name_of(device));
        if (found == nullptr)
            return false;
        lengths = found->lengths;
        return true;
    }
    void close_handle(Handle handle) override {
        std::lock_guard lock(mutex_);
        // Closing a handle that is not live, including a second close, counts as a bad close; an
        // event's signal state is dropped along with it.
        if (handles_.erase(handle) == 0)
            ++bad_closes_;
        events_.erase(handle);
    }
    Handle create_event() override {
        // The handle is made before the lock is taken because new_handle locks mutex_ itself, and
        // std::mutex is not recursive.
        Handle event = new_handle("event");
        std::lock_guard lock(mutex_);
        events_[event] = false;
        return event;
    }
    void signal_event(Handle event) override {
        std::lock_guard lock(mutex_);
        if (!events_.count(event)) {
            ++bad_closes_;  // a signal on a closed event counts as a fault
            return;
        }
        // The event stays signalled until wait_read consumes it, so a signal that comes before the
        // wait is not lost.
        events_[event] = true;
        changed_.notify_all();
    }

    bool start_read(Handle device, Handle read_event, uint8_t *buffer, size_t length,
                    ReadSlot &slot) override {
        std::lock_guard lock(mutex_);
        // A read on a closed or unknown device does not start.
        if (!handles_.count(device))
            return false;
        // Keyed by the slot's address and tagged with the starting thread, so only that thread's
        // wait_read or wait_alertably runs the completion.
        pending_[&slot] = Pending{
            device, read_event, buffer, length, std::nullopt, false, std::this_thread::get_id()};
        // slot.system points at the slot itself while the read is pending; end_read clears it.
        slot.system = &slot;
        return true;
    }
    Wake wait_read(Handle interrupt, Handle read_event) override {
        std::unique_lock lock(mutex_);
        // Only a read that this thread started with this event counts; otherwise the wait ends
        // only when one of the two events is signalled.
        ReadSlot *slot = own_read(read_event);
        Pending *pending = slot != nullptr ? &pending_[slot] : nullptr;
        if (pending != nullptr) {
            pending->waiting = true;
            changed_.notify_all();
        }
        // On waking, a completion comes first, then the interrupt, then the read event; only the
        // event that won is reset, so a second signalled event is seen on the next call.
        changed_.wait(lock, [&] {
            return (pending != nullptr && pending->completion) || events_[interrupt] ||
                   events_[read_event];
        });
        if (pending != nullptr)
            pending->waiting = false;
        // The completion fills the caller's buffer here, on the waiting thread, as an APC would
        // during an alertable wait.
        if (pending != nullptr && pending->completion) {
            run_completion(*slot, *pending);
            return Wake::Apc;
        }
        if (events_[interrupt]) {
            events_[interrupt] = false;
            return Wake::Interrupt;
        }
        events_[read_event] = false;
        return Wake::ReadEvent;
    }
    void cancel_read(Handle, ReadSlot &slot) override {
        std::lock_guard lock(mutex_);
        ++cancels_;
        auto found = pending_.find(&slot);
        // A read that already has a completion keeps it; otherwise it completes as aborted with no
        // bytes, and that completion still runs only when its own thread waits.
        if (found != pending_.end() && !found->second.completion)
            found->second.completion = Completion{{}, kErrorOperationAborted};
        changed_.notify_all();
    }
    void wait_alertably() override {
        std::unique_lock lock(mutex_);
        // Blocks until a completion is due on this thread and runs it; completions for other
        // threads' reads are left for those threads.
        changed_.wait(lock, [&] { return pending_completion() != nullptr; });
        ReadSlot *slot = pending_completion();
        run_completion(*slot, pending_[slot]);
    }
    void end_read(ReadSlot &slot) override {
        std::lock_guard lock(mutex_);
        // The slot's entry is removed here, so a completion that arrives later finds no pending
        // read.
        pending_.erase(&slot);
        slot.system = nullptr;
    }

    bool get_feature(Handle device, uint8_t *buffer, size_t length) override {
        // Every length is recorded, even for a closed handle; the three feature and output calls
        // share this one list, in call order.
        feature_lengths.push_back(length);
        if (!handles_.count(device))
            return false;
        // Byte 0 keeps what the caller put there, and each later byte i is set to i; for example,
        // length 4 gives x,1,2,3.
        for (size_t i = 1; i < length; ++i) buffer[i] = static_cast<uint8_t>(i);
        return true;
    }
    bool set_feature(Handle device, uint8_t *, size_t length) override {
        feature_lengths.push_back(length);
        return handles_.count(device) != 0;
    }
    bool write_output(Handle device, const uint8_t *, size_t length, uint32_t) override {
        feature_lengths.push_back(length);
        return handles_.count(device) != 0;
    }
    std::vector<size_t> feature_lengths;

    void run_notice_window(NoticeSink &sink) override {
        // The sink learns first whether the window was made; when it was not, this returns at once
        // and no notices are handled.
        sink.window_ready(window_made);
        if (!window_made)
            return;
        std::unique_lock lock(mutex_);
        // A requested close is the only way out: the queue is drained first, then the loop breaks.
        while (sink.keep_running() || !close_requested_) {
            changed_.wait(lock, [&] { return close_requested_ || !notices_.empty(); });
            while (!notices_.empty()) {
                auto [arrival, path] = notices_.front();
                notices_.pop_front();
                handling_notice_ = true;
                // The lock is dropped around the sink call so that the handler can call back into
                // the port without deadlock; handling_notice_ keeps send_notice waiting in the
                // meantime.
                lock.unlock();
                sink.device_change(arrival, path.c_str());
                lock.lock();
                handling_notice_ = false;
                changed_.notify_all();
            }
            if (close_requested_)
                break;
        }
        // Cleared so that a later run of the window is not closed at once by this request.
        close_requested_ = false;
    }
    void close_notice_window() override {
        std::lock_guard lock(mutex_);
        close_requested_ = true;
        changed_.notify_all();
    }

    Handle open_key(int hive, const char *, uint32_t &code) override {
        auto found = hives.find(hive);
        // A hive that is not scripted and one scripted as nullopt both fail alike, with code 2.
        if (found == hives.end() || !found->second) {
            code = 2;
            return nullptr;
        }
        code = 0;
        return &*found->second;
    }
    bool value_count(Handle key, uint32_t &count, uint32_t &code) override {
        count = static_cast<uint32_t>(static_cast<std::vector<RegistryValue> *>(key)->size());
        code = 0;
        return true;
    }
    bool read_value(Handle key, uint32_t index, RegistryValue &value, uint32_t &code) override {
        value = static_cast<std::vector<RegistryValue> *>(key)->at(index);
        // The two zero bytes are added to the copy handed out; the stored value stays as scripted.
        value.data.append(2, '\0');  // as the port promises
        code = 0;
        return true;
    }
    void close_key(Handle) override {}

    Handle load_module(const char *path, bool altered_search_path, uint32_t &code) override {
        // Every attempt is recorded with its search-path flag, failures included; a path that is
        // not scripted returns null with code 126.
        loaded.push_back(path);
        altered.push_back(altered_search_path);
        auto found = modules.find(path);
        if (found == modules.end()) {
            code = 126;
            return nullptr;
        }
        return &found->second;
    }
    void *find_export(Handle module, const char *name) override {
        // Only plugin_get_driver resolves; a module scripted with null gives a null export.
        return std::string(name) == "plugin_get_driver" ? *static_cast<void **>(module) : nullptr;
    }

    Handle load_named_module(const char *name) override {
        std::lock_guard lock(mutex_);
        // Every request is recorded in order, whether it is found or not; a name that is not
        // scripted yields null.
        named_loads.push_back(name);
        auto found = named_modules.find(name);
        return found != named_modules.end() ? found->second : nullptr;
    }
    void free_module(Handle module) override {
        std::lock_guard lock(mutex_);
        // Freeing only records the handle, so the same handle can appear several times.
        freed_modules.push_back(module);
    }

  private:
    struct Completion {
        std::vector<uint8_t> bytes;
        uint32_t error;
    };
    struct Pending {
        Handle device;
        Handle read_event;
        uint8_t *buffer;
        size_t length;
        std::optional<Completion> completion;
        bool waiting;
        std::thread::id thread;  // completions run on the thread that read
        // Set once the completion has filled the buffer, so pending_completion does not hand it to
        // wait_alertably a second time.
        bool ran = false;
    };

    Handle new_handle(const std::string &name) {
        std::lock_guard lock(mutex_);
        // Handles are counters cast to pointers, starting at 0x101, so none is null and none is
        // reused while the port lives.
        Handle handle = reinterpret_cast<Handle>(++next_handle_);
        handles_[handle] = name;
        return handle;
    }
    std::string name_of(Handle handle) {
        std::lock_guard lock(mutex_);
        auto found = handles_.find(handle);
        return found != handles_.end() ? found->second : "";
    }
    const FakeInterface *find(const std::string &path) const {
        for (const FakeInterface &i : interfaces)
            if (i.path == path)
                return &i;
        return nullptr;
    }
    // The calling thread's read with this read event.
    ReadSlot *own_read(Handle read_event) {
        for (auto &[slot, pending] : pending_)
            if (pending.read_event == read_event && pending.thread == std::this_thread::get_id())
                return slot;
        return nullptr;
    }
    // Hands the device's pending read its completion (mutex_ held).
    void complete_pending(Handle device, std::vector<uint8_t> bytes, uint32_t error) {
        for (auto &[slot, pending] : pending_)
            if (pending.device == device && !pending.completion) {
                pending.completion = Completion{std::move(bytes), error};
                changed_.notify_all();
                return;
            }
    }
    // A completion due on the calling thread.
    ReadSlot *pending_completion() {
        for (auto &[slot, pending] : pending_)
            if (pending.completion && !pending.ran && pending.thread == std::this_thread::get_id())
                return slot;
        return nullptr;
    }
    void run_completion(ReadSlot &slot, Pending &pending) {
        // A completion longer than the buffer is cut to the buffer's length; a shorter one reports
        // only its own bytes, so 5 bytes into a 231-byte buffer gives slot.bytes 5.
        const size_t n = std::min(pending.length, pending.completion->bytes.size());
        std::copy_n(pending.completion->bytes.begin(), n, pending.buffer);
        slot.bytes = static_cast<uint32_t>(n);
        slot.error = pending.completion->error;
        slot.completed = true;
        pending.ran = true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    uintptr_t next_handle_ = 0x100;
    std::map<Handle, std::string> handles_;
    // Signal state per event handle; close_handle removes the entry, which is how signal_event
    // detects a closed event.
    std::map<Handle, bool> events_;
    std::map<ReadSlot *, Pending> pending_;
    // Queued device notices as an arrival flag and a path, consumed only by run_notice_window.
    std::deque<std::pair<bool, std::string>> notices_;
    bool handling_notice_ = false;
    bool close_requested_ = false;
    int bad_closes_ = 0;
    int cancels_ = 0;
};

}  // namespace morvane::windows::testing
