// A scripted stand-in for the remote desktop channel functions (bridge and
// system module alike, told apart by counts), the channel's file with
// overlapped reads that complete at once or later, and the session window
// with its message queue run by the thread that made it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drivers/session/rdp_api.h"
#include "windows/fake_port.h"

namespace morvane::windows::testing {

// Indexes the per-module counter arrays below and picks the export prefix in entry: kBridge
// answers names starting "VDP_", kSystem names starting "WTS".
enum Source { kBridge = 0, kSystem = 1 };

// The exported functions are static templates reached through bare function pointers, so they find
// this object through current() rather than through any argument.
struct FakeRdp {
    // Guards every field here; the static functions and RdpPort's read methods all take it.
    std::mutex mutex;
    // Notified when a write appends bytes and when start_file_read records or fills a read, so
    // tests can wait on either.
    std::condition_variable changed;
    // script
    bool open_fails = false;
    // query still allocates and counts its buffer before reporting this failure, so buffers_out
    // also checks that a failed query's buffer is freed.
    bool query_fails = false;
    // The byte count query reports; the default matches the one handle copied into the buffer.
    uint32_t query_size = sizeof(void *);
    bool write_fails = false;
    bool complete_at_once = false;  // reads with data waiting complete in the call
    // Holds full export names with prefix, such as "WTSVirtualChannelWrite", so one module can
    // lack a function the other has.
    std::set<std::string> missing;  // exports neither module has
    // observation
    int opens[2] = {0, 0};
    int writes[2] = {0, 0};
    int registers[2] = {0, 0};
    int unregisters[2] = {0, 0};
    // Goes up on each successful open and down on each close; write fails while it is zero.
    int open_channels = 0;
    // Goes up on each query and down on each non-null free, so zero at the end means every query
    // buffer was released.
    int buffers_out = 0;
    int reads_at_once = 0;
    int reads_later = 0;
    int reads_cancelled = 0;
    // Payload of every successful write from either module, appended in call order.
    std::vector<uint8_t> written;
    // Data delivered while no read was waiting, taken first-in first-out by the next
    // start_file_read.
    std::deque<std::vector<uint8_t>> incoming;
    Handle registered_window = nullptr;
    // Starts at all ones so a test can tell no registration from a registration with flags 0.
    uint32_t registered_flags = 0xffffffffu;
    // the pending read
    struct Pending {
        Handle event = nullptr;
        uint8_t *buffer = nullptr;
        uint32_t capacity = 0;
        ReadSlot *slot = nullptr;
        bool done = false;
        uint32_t bytes = 0;
    };
    // Empty when no read is outstanding; a new read replaces it, and cancel or end clears it only
    // for the matching slot.
    std::optional<Pending> pending;

    // Only this field's address matters: it is the channel file handle that query hands out and
    // start_file_read accepts.
    int file_marker = 0;
    Handle file() { return &file_marker; }

    // Set by the RdpPort constructor; each static function dereferences it unchecked, so the port
    // must be built before any channel function is called.
    static FakeRdp *&current() {
        static FakeRdp *fake = nullptr;
        return fake;
    }

    size_t written_size() {
        std::lock_guard lock(mutex);
        return written.size();
    }
    // Waits until a read waits for data.
    void wait_for_pending_read() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pending && !pending->done; });
    }

    // Succeeds only for the current session, the name "MRVNEVC" and the static channel flag; the
    // fake's own address becomes the channel handle.
    template <int S>
    static Handle MORVANE_WINAPI open(uint32_t session, char *name, uint32_t flags) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        ++f.opens[S];
        if (f.open_fails || session != rdp::kCurrentSession || std::strcmp(name, "MRVNEVC") != 0 ||
            flags != rdp::kStaticChannel)
            return nullptr;
        ++f.open_channels;
        return &f;
    }
    template <int S>
    static int MORVANE_WINAPI close(Handle) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        --f.open_channels;
        return 1;
    }
    template <int S>
    static int MORVANE_WINAPI write(Handle, char *buffer, uint32_t length, uint32_t *written) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        ++f.writes[S];
        if (f.write_fails || f.open_channels == 0)
            return 0;
        *written = length;
        f.written.insert(f.written.end(), buffer, buffer + length);
        f.changed.notify_all();
        return 1;
    }
    template <int S>
    static int MORVANE_WINAPI query(Handle, int info_class, void **buffer, uint32_t *bytes) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        *buffer = std::calloc(1, 16);
        ++f.buffers_out;
        Handle handle = f.file();
        std::memcpy(*buffer, &handle, sizeof handle);
        *bytes = f.query_size;
        // Fails when scripted to or when asked for any class other than the file handle class.
        return f.query_fails || info_class != rdp::kFileHandleClass ? 0 : 1;
    }
    template <int S>
    static void MORVANE_WINAPI free_memory(void *memory) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        if (memory != nullptr)
            --f.buffers_out;
        std::free(memory);
    }
    template <int S>
    static int MORVANE_WINAPI register_notification(Handle window, uint32_t flags) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        ++f.registers[S];
        f.registered_window = window;
        f.registered_flags = flags;
        return 1;
    }
    template <int S>
    static int MORVANE_WINAPI unregister_notification(Handle) {
        FakeRdp &f = *current();
        std::lock_guard lock(f.mutex);
        ++f.unregisters[S];
        return 1;
    }

    // Resolves a full export name: "VDP_VirtualChannelWrite" under kBridge yields write<kBridge>,
    // while "WTSVirtualChannelWrite" under kBridge yields null because the prefix check fails.
    template <int S>
    void *entry(const std::string &name) {
        const char *prefix = S == kBridge ? "VDP_" : "WTS";
        const std::string prefix_text = prefix;
        // rfind from position 0 is a starts-with test; missing is checked against the full name,
        // prefix included.
        if (name.rfind(prefix_text, 0) != 0 || missing.count(name) != 0)
            return nullptr;
        const std::string role = name.substr(prefix_text.size());
        if (role == "VirtualChannelOpenEx")
            return reinterpret_cast<void *>(&open<S>);
        if (role == "VirtualChannelClose")
            return reinterpret_cast<void *>(&close<S>);
        if (role == "VirtualChannelWrite")
            return reinterpret_cast<void *>(&write<S>);
        if (role == "VirtualChannelQuery")
            return reinterpret_cast<void *>(&query<S>);
        if (role == "FreeMemory")
            return reinterpret_cast<void *>(&free_memory<S>);
        if (role == "RegisterSessionNotification")
            return reinterpret_cast<void *>(&register_notification<S>);
        if (role == "UnRegisterSessionNotification")
            return reinterpret_cast<void *>(&unregister_notification<S>);
        return nullptr;
    }
};

// A FakePort with the channel modules, the channel's file and the session
// window.
class RdpPort : public FakePort {
  public:
    // The addresses of bridge_ and system_ stand as the two module handles, which find_export
    // compares against.
    explicit RdpPort(FakeRdp &fake) : fake_(fake) {
        FakeRdp::current() = &fake;
        named_modules[rdp::kBridgeModule] = &bridge_;
        named_modules[rdp::kSystemModule] = &system_;
    }

    // --- script ---
    bool class_fails = false;
    bool window_fails = false;
    // Returned by process_module_names, each cut to at most limit - 1 characters: with limit 5,
    // "app.exe" becomes "app.".
    std::vector<std::string> process_modules{"app.exe", "KERNEL32.DLL"};

    // --- observation ---
    int live_events() {
        // Counts events made through this port and not yet passed to close_handle.
        std::lock_guard lock(window_mutex_);
        return static_cast<int>(events_.size());
    }
    int windows_destroyed() {
        std::lock_guard lock(window_mutex_);
        return destroys_;
    }
    int classes_registered() {
        std::lock_guard lock(window_mutex_);
        return classes_;
    }
    bool window_alive() {
        std::lock_guard lock(window_mutex_);
        return alive_;
    }
    void wait_for_window() {
        std::unique_lock lock(window_mutex_);
        window_changed_.wait(lock, [&] { return alive_; });
    }
    // Sends a session change to the window and returns once it was handled.
    void session_change(uintptr_t code) {
        send_window_message(window_handle(), kSessionChange, code, 0);
    }
    Handle window_handle() { return &window_marker_; }

    // Data on the channel: completes the waiting read, or waits for the
    // next one.
    void deliver(std::vector<uint8_t> bytes) {
        Handle event = nullptr;
        {
            std::lock_guard lock(fake_.mutex);
            if (fake_.pending && !fake_.pending->done) {
                fill(bytes);
                event = fake_.pending->event;
            } else {
                fake_.incoming.push_back(std::move(bytes));
            }
        }
        // Signalled after fake_.mutex is released, so a woken reader can take that lock without
        // waiting on this thread.
        if (event != nullptr)
            signal_event(event);
    }

    // --- Port ---
    void *find_export(Handle module, const char *name) override {
        if (module == &bridge_)
            return fake_.entry<kBridge>(name);
        if (module == &system_)
            return fake_.entry<kSystem>(name);
        return FakePort::find_export(module, name);
    }

    // Tracks each event so live_events can show which ones were never closed.
    Handle create_event() override {
        Handle event = FakePort::create_event();
        std::lock_guard lock(window_mutex_);
        events_.insert(event);
        return event;
    }
    void close_handle(Handle handle) override {
        {
            std::lock_guard lock(window_mutex_);
            // Erases unconditionally; handles that are not tracked events are ignored here and
            // passed on.
            events_.erase(handle);
        }
        FakePort::close_handle(handle);
    }

    // Three outcomes: a foreign file fails; queued data with complete_at_once is copied now and
    // returns Completed without recording a read; otherwise the read is recorded and reports
    // Pending, even when queued data fills it and signals its event at once, so the caller must
    // collect it through file_read_result.
    FileRead start_file_read(Handle file, Handle event, uint8_t *buffer, uint32_t capacity,
                             ReadSlot &slot) override {
        bool signal = false;
        FileRead result = FileRead::Pending;
        {
            std::lock_guard lock(fake_.mutex);
            if (file != fake_.file())
                return FileRead::Failed;
            if (!fake_.incoming.empty() && fake_.complete_at_once) {
                std::vector<uint8_t> bytes = std::move(fake_.incoming.front());
                fake_.incoming.pop_front();
                // Clipped to capacity: 6 queued bytes into capacity 4 give slot.bytes 4.
                slot.bytes = static_cast<uint32_t>(std::min<size_t>(capacity, bytes.size()));
                std::memcpy(buffer, bytes.data(), slot.bytes);
                ++fake_.reads_at_once;
                return FileRead::Completed;
            }
            fake_.pending = FakeRdp::Pending{event, buffer, capacity, &slot, false, 0};
            if (!fake_.incoming.empty()) {
                std::vector<uint8_t> bytes = std::move(fake_.incoming.front());
                fake_.incoming.pop_front();
                fill(bytes);
                signal = true;
            }
            fake_.changed.notify_all();
        }
        if (signal)
            signal_event(event);
        return result;
    }
    // True only for the recorded read of this slot once it is done; the record stays until
    // cancel_file_read or end_file_read clears it.
    bool file_read_result(Handle, ReadSlot &slot) override {
        std::lock_guard lock(fake_.mutex);
        if (!fake_.pending || fake_.pending->slot != &slot || !fake_.pending->done)
            return false;
        slot.bytes = fake_.pending->bytes;
        ++fake_.reads_later;
        return true;
    }
    // Counts a cancel only when a read for this slot is recorded.
    void cancel_file_read(Handle, ReadSlot &slot) override {
        std::lock_guard lock(fake_.mutex);
        if (fake_.pending && fake_.pending->slot == &slot) {
            ++fake_.reads_cancelled;
            fake_.pending.reset();
        }
    }
    void end_file_read(ReadSlot &slot) override {
        std::lock_guard lock(fake_.mutex);
        if (fake_.pending && fake_.pending->slot == &slot)
            fake_.pending.reset();
    }

    // Accepts only the class name "MorvaneRDPConnectionWatcher"; the procedure kept here serves
    // every later dispatch.
    bool register_window_class(const char *name, WindowProcedure procedure) override {
        std::lock_guard lock(window_mutex_);
        if (class_fails || std::string(name) != "MorvaneRDPConnectionWatcher")
            return false;
        procedure_ = procedure;
        ++classes_;
        return true;
    }
    void unregister_window_class(const char *) override {
        std::lock_guard lock(window_mutex_);
        --classes_;
    }
    // The calling thread becomes the window's thread, which decides whether send_window_message
    // calls the procedure directly; clearing quit_ drops a quit left from an earlier window.
    Handle create_hidden_window(const char *) override {
        std::lock_guard lock(window_mutex_);
        if (window_fails)
            return nullptr;
        alive_ = true;
        quit_ = false;
        window_thread_ = std::this_thread::get_id();
        window_changed_.notify_all();
        return &window_marker_;
    }
    // Returns 1 after dispatching one message, 0 once a quit is posted, and -1 when the window is
    // gone with no quit; queued messages are dispatched before a posted quit.
    int pump_window_message(Handle) override {
        std::unique_lock lock(window_mutex_);
        for (;;) {
            if (!alive_) {
                if (!quit_)
                    return -1;
                quit_ = false;
                return 0;
            }
            if (!queue_.empty()) {
                Message message = queue_.front();
                queue_.pop_front();
                WindowProcedure procedure = procedure_;
                // The procedure runs unlocked so it can itself send messages or destroy the window
                // without deadlocking on window_mutex_.
                lock.unlock();
                procedure(&window_marker_, message.message, message.wparam, message.lparam);
                lock.lock();
                // Counting after the procedure returns is what lets a sender waiting for its
                // ticket know its message was handled.
                ++handled_;
                window_changed_.notify_all();
                return 1;
            }
            if (quit_) {
                quit_ = false;
                return 0;
            }
            window_changed_.wait(lock);
        }
    }
    // Acts once per window; queued messages count as handled so blocked senders return, then the
    // procedure gets kWindowDestroy outside the lock.
    void destroy_window(Handle window) override {
        WindowProcedure procedure = nullptr;
        {
            std::lock_guard lock(window_mutex_);
            if (!alive_)
                return;
            alive_ = false;
            ++destroys_;
            handled_ += queue_.size();  // dropped with the window
            queue_.clear();
            procedure = procedure_;
            window_changed_.notify_all();
        }
        procedure(window, kWindowDestroy, 0, 0);  // as the system sends it
    }
    void post_quit() override {
        std::lock_guard lock(window_mutex_);
        quit_ = true;
        window_changed_.notify_all();
    }
    // Cross-thread sends return 0 rather than the procedure's result.
    intptr_t send_window_message(Handle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) override {
        std::unique_lock lock(window_mutex_);
        if (!alive_ || window != &window_marker_)
            return 0;
        if (std::this_thread::get_id() == window_thread_) {
            WindowProcedure procedure = procedure_;
            lock.unlock();
            return procedure(window, message, wparam, lparam);
        }
        queue_.push_back({message, wparam, lparam});
        // The count handled_ must reach for this message: with 3 already handled and 2 now queued,
        // the sender waits until handled_ is 5.
        const size_t ticket = handled_ + queue_.size();
        window_changed_.notify_all();
        window_changed_.wait(lock, [&] { return handled_ >= ticket; });
        return 0;
    }

    std::vector<std::string> process_module_names(size_t limit) override {
        std::vector<std::string> names;
        for (const std::string &name : process_modules) names.push_back(name.substr(0, limit - 1));
        return names;
    }

  private:
    struct Message {
        uint32_t message;
        uintptr_t wparam;
        intptr_t lparam;
    };

    // Under the fake's lock.
    void fill(const std::vector<uint8_t> &bytes) {
        FakeRdp::Pending &p = *fake_.pending;
        p.bytes = static_cast<uint32_t>(std::min<size_t>(p.capacity, bytes.size()));
        std::memcpy(p.buffer, bytes.data(), p.bytes);
        p.done = true;
    }

    FakeRdp &fake_;
    // Only the addresses of these markers are used, as module and window handles.
    int bridge_ = 0;
    int system_ = 0;
    int window_marker_ = 0;
    std::mutex window_mutex_;
    std::condition_variable window_changed_;
    std::set<Handle> events_;
    WindowProcedure procedure_ = nullptr;
    bool alive_ = false;
    bool quit_ = false;
    // Set by create_hidden_window.
    std::thread::id window_thread_;
    std::deque<Message> queue_;
    // Messages handled or dropped since the port was built, never reset; tickets in
    // send_window_message are measured against it.
    size_t handled_ = 0;
    int destroys_ = 0;
    int classes_ = 0;
};

}  // namespace morvane::windows::testing
