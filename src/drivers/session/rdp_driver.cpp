// "MSRDP": the remote desktop's static virtual channel to the pad server of
// the user's machine. The channel is read through its file handle with
// overlapped reads; a hidden window follows the session's connects and
// disconnects, and a watcher closes that window once the local driver stops.
#include "drivers/session/rdp_driver.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "drivers/session/rdp_api.h"
#include "drivers/session/session_channel_write.h"
#include "drivers/session/session_driver.h"
#include "drivers/windows/real_driver.h"
#include "drivers/windows/system_codes.h"
#include "drivers/windows/system_port.h"
#include "drivers/windows/windows_error.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"
#include "morvane/morvane-remote-client.h"
#include "remote/channel_session.h"
#include "remote/dispatch_access.h"

namespace morvane::windows::rdp {
namespace {

// The notification thread registers this class for its hidden window. It unregisters it again
// after the message loop ends, or at once when the window cannot be created.
constexpr const char *kWindowClass = "MorvaneRDPConnectionWatcher";
constexpr size_t kModuleNameBytes = 800;

// The seven functions, chosen once and kept to the process's end.
struct Functions {
    // Stays null when neither module exports the function; channel_functions_complete refuses a
    // start unless all five channel operations are set.
    ChannelOpenFunc open = nullptr;
    ChannelCloseFunc close = nullptr;
    ChannelWriteFunc write = nullptr;
    ChannelQueryFunc query = nullptr;
    FreeMemoryFunc free_memory = nullptr;
    // The two notification functions may stay null. The notification thread then skips registering
    // and unregistering, and the window still handles its destroy message.
    RegisterNotificationFunc register_notification = nullptr;
    UnregisterNotificationFunc unregister_notification = nullptr;
};

// Process-wide driver state shared by init, destroy, the read and write callbacks, the window
// callback and both threads. The atomic members are read without start_mutex.
struct State {
    std::mutex start_mutex;  // driver_init and destroy one at a time
    // Set before the lookups, so a start whose lookup found nothing does not look again; only
    // forget_functions_for_testing resets it.
    bool functions_chosen = false;
    Functions api;
    session::Session session;
    // The channel's file handle, taken from the query at init. The read callback reads through it,
    // and stop_session clears it next to the channel.
    std::atomic<Handle> file{nullptr};
    // Made once per start. stop_session or a disconnect signals it to wake a read blocked in
    // wait_read; stop_session then closes it and leaves null.
    std::atomic<Handle> shutdown_event{nullptr};

    // Guards the two thread objects and the two flags below; thread_changed is notified whenever
    // either flag turns true.
    std::mutex thread_mutex;
    std::condition_variable thread_changed;
    std::thread notification_thread;
    std::thread watcher_thread;
    bool window_ready = false;  // the window exists, or will never exist
    // Set last by the notification thread, after its cleanup; the watcher does not return before
    // it is true.
    bool notification_ended = false;
    // The hidden window: null before it exists and again once its loop has ended. The watcher
    // sends the destroy message to whatever it holds.
    std::atomic<Handle> window{nullptr};
    // Lets the window callback act on the first destroy message only; it is reset each time a new
    // window is published.
    std::atomic<bool> window_destroyed{false};
};

// Never destroyed: its threads may outlive static destruction.
State &state() {
    static auto *s = new State;
    return *s;
}

// The skeleton's view of this driver.
struct RdpDriver {
    static session::Session &session() { return state().session; }
    static morvane_device_driver &table() { return morvane_rdp_driver; }
    // Prefix of the names the slot calls log under; for example, the list slot logs as
    // "morvane_rdp" joined with "_list_devices", giving "morvane_rdp_list_devices".
    static constexpr session::Name kPrefix{"morvane_rdp"};
};

// A null module gives null, so a module that failed to load leaves every one of its functions null
// without reaching find_export.
void *export_of(Handle module, const char *name) {
    return module != nullptr ? port().find_export(module, name) : nullptr;
}

// The five channel operations come from one module: the bridge when it has
// all five, else the system's. The two notification functions are taken
// one by one. Both modules stay loaded.
void choose_functions(State &s) {
    if (s.functions_chosen)
        return;
    // Marked before the lookups, so a failed lookup is kept, not retried at the next init.
    s.functions_chosen = true;
    Port &system = port();
    // Null when the bridge cannot be loaded; all seven exports are then null and only the system
    // module can supply them.
    Handle bridge = system.load_named_module(kBridgeModule);
    void *channel_ops[5] = {
        export_of(bridge, "VDP_VirtualChannelOpenEx"), export_of(bridge, "VDP_VirtualChannelClose"),
        export_of(bridge, "VDP_VirtualChannelWrite"), export_of(bridge, "VDP_VirtualChannelQuery"),
        export_of(bridge, "VDP_FreeMemory")};
    void *notify_ops[2] = {export_of(bridge, "VDP_RegisterSessionNotification"),
                           export_of(bridge, "VDP_UnRegisterSessionNotification")};
    // The bridge's channel operations are used only as a full set. One missing switches all five
    // to the system module, so open, query, write, close and free always come from one module.
    bool bridge_channel = true;
    for (void *op : channel_ops) bridge_channel = bridge_channel && op != nullptr;
    // The system module is loaded only when something is missing. The notification pair is filled
    // one by one: a bridge with all channel operations but no register function takes register
    // from the system module and keeps its own unregister.
    if (!bridge_channel || notify_ops[0] == nullptr || notify_ops[1] == nullptr) {
        Handle system_module = system.load_named_module(kSystemModule);
        if (!bridge_channel) {
            channel_ops[0] = export_of(system_module, "WTSVirtualChannelOpenEx");
            channel_ops[1] = export_of(system_module, "WTSVirtualChannelClose");
            channel_ops[2] = export_of(system_module, "WTSVirtualChannelWrite");
            channel_ops[3] = export_of(system_module, "WTSVirtualChannelQuery");
            channel_ops[4] = export_of(system_module, "WTSFreeMemory");
        }
        if (notify_ops[0] == nullptr)
            notify_ops[0] = export_of(system_module, "WTSRegisterSessionNotification");
        if (notify_ops[1] == nullptr)
            notify_ops[1] = export_of(system_module, "WTSUnRegisterSessionNotification");
    }
    // Entries still null after both lookups stay null. For the channel operations, driver_init
    // then fails; for the notification functions, the thread skips them.
    Functions &f = s.api;
    f.open = reinterpret_cast<ChannelOpenFunc>(channel_ops[0]);
    f.close = reinterpret_cast<ChannelCloseFunc>(channel_ops[1]);
    f.write = reinterpret_cast<ChannelWriteFunc>(channel_ops[2]);
    f.query = reinterpret_cast<ChannelQueryFunc>(channel_ops[3]);
    f.free_memory = reinterpret_cast<FreeMemoryFunc>(channel_ops[4]);
    f.register_notification = reinterpret_cast<RegisterNotificationFunc>(notify_ops[0]);
    f.unregister_notification = reinterpret_cast<UnregisterNotificationFunc>(notify_ops[1]);
}

// Only the five channel operations are required for a start; the notification pair is optional.
bool channel_functions_complete(const Functions &f) {
    return f.open && f.close && f.write && f.query && f.free_memory;
}

// Frees a query buffer through the free function chosen with the query itself, so both come from
// the same module; a null buffer is skipped.
void release(State &s, void *buffer) {
    if (buffer != nullptr)
        s.api.free_memory(buffer);
}

// Called after each successful init. A thread whose object is still joinable is not started again,
// so repeated connects reuse the running threads until thread_wait has joined them.
void start_threads(State &s) {
    std::lock_guard lock(s.thread_mutex);
    if (!s.notification_thread.joinable()) {
        // Reset only when a new notification thread starts, so the watcher waits for that thread's
        // window rather than seeing a flag left from an earlier one.
        s.window_ready = false;
        s.notification_ended = false;
        s.notification_thread = std::thread(morvane_rdp_notification_thread);
    }
    if (!s.watcher_thread.joinable())
        s.watcher_thread = std::thread(morvane_rdp_shutdown_watcher_thread);
}

// Wakes the watcher, which waits for window_ready before it loads the window handle.
void mark_window_ready(State &s) {
    std::lock_guard lock(s.thread_mutex);
    s.window_ready = true;
    s.thread_changed.notify_all();
}

// Stops the running session. With the channel already gone, pending and new
// requests fail before the devices are closed, so no close waits for a
// reply that cannot come.
void stop_session(bool channel_gone) {
    State &s = state();
    // Held through the whole stop, so no init can store a new channel, file or event halfway
    // through.
    std::lock_guard lock(s.start_mutex);
    if (channel_gone)
        s.session.guard.fail_requests();
    // Devices close while the dispatch still runs. With channel_gone false, their close requests
    // can still be sent and answered.
    remote::close_driver_devices(&morvane_rdp_driver);
    Port &system = port();
    // Signalled before the dispatch stops, so a read blocked in wait_read wakes, cancels its file
    // read and returns instead of waiting for data.
    if (Handle event = s.shutdown_event.load())
        system.signal_event(event);  // ends a read that waits for data
    session::stop_dispatch(s.session);
    // take_channel waits for a write in progress, so the channel is closed only after that write
    // ends; later writes see null and fail.
    Handle channel = session::take_channel(s.session);
    s.file.store(nullptr);
    if (channel != nullptr)
        s.api.close(channel);
    // Exchanged out, so a second stop finds null and neither signals nor closes the event again.
    if (Handle event = s.shutdown_event.exchange(nullptr))
        system.close_handle(event);
}

// Reads the remote layer's active mark: driver_init sets it after a successful start, and a
// disconnect clears it.
bool active() {
    return morvane_remote_driver_active(&morvane_rdp_driver) != 0;
}

// On a connect while inactive, runs a full init. Devices are announced only when init succeeded,
// the driver is now active and device callbacks are registered. The init's start_threads finds the
// notification thread still joinable and starts no second one.
void session_connected() {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "RDP Session Connect Event Received");
    if (active())
        return;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Just found a new RDP session, initializing RDP driver.");
    if (morvane_rdp_driver_init() == MORVANE_CODE_SUCCESS && active() &&
        morvane_get_device_callbacks() != nullptr)
        remote::announce_attached_devices();
}

// On a disconnect while active: signals the shutdown event, clears the active mark so a later
// connect inits again, then stops with channel_gone true so pending requests fail rather than
// wait.
void session_disconnected() {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "RDP Session Disconnect Event Received");
    if (!active())
        return;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "We were in an RDP session and the session has disappeared, cleaning up RDP "
                "driver.");
    State &s = state();
    {
        // The event is loaded and signalled under start_mutex, so a concurrent stop cannot close
        // it between the load and the signal.
        std::lock_guard lock(s.start_mutex);
        if (Handle event = s.shutdown_event.load())
            port().signal_event(event);
    }
    morvane_remote_driver_set_active(&morvane_rdp_driver, 0);
    stop_session(true);
}

}  // namespace

// Passes each byte as unsigned char, because std::tolower is undefined for negative values other
// than EOF; a null text is left as it is.
void rdp_string_to_lower(char *text) {
    for (; text != nullptr && *text != '\0'; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// Lower-cases each listed module name and compares the whole string with name, so the caller must
// pass lower case; for example, "PicaWtsHook.dll" matches "picawtshook.dll".
bool rdp_module_loaded(const char *name) {
    for (const std::string &module : port().process_module_names(kModuleNameBytes)) {
        // Copied into a writable, terminated buffer because rdp_string_to_lower works in place on
        // a C string.
        std::vector<char> base(module.begin(), module.end());
        base.push_back('\0');
        rdp_string_to_lower(base.data());
        if (std::strcmp(base.data(), name) == 0)
            return true;
    }
    return false;
}

morvane_serial_dispatch *running_dispatch() {
    return state().session.guard.current();
}

// Under start_mutex, so it cannot race an init that is choosing or using the functions.
void forget_functions_for_testing() {
    State &s = state();
    std::lock_guard lock(s.start_mutex);
    s.functions_chosen = false;
    s.api = Functions{};
}

}  // namespace morvane::windows::rdp

namespace rdp = morvane::windows::rdp;
namespace session = morvane::windows::session;

extern "C" {

morvane_error_code morvane_rdp_driver_init(void) {
    MORVANE_FUNCTION_SCOPE();
    using morvane::windows::port;
    // Refuses while the registered driver named "CITRIXVC" is active, before any lock is taken.
    if (session::driver_active(session::kCitrixDriverName)) {
        MORVANE_REPORT_ERROR("Citrix Driver Active, disabling RDP.");
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Citrix Driver Active, disabling RDP.");
        return MORVANE_CODE_ERROR;
    }
    // Either hook module loaded in the process also blocks the start.
    if (rdp::rdp_module_loaded("picawtshook.dll") || rdp::rdp_module_loaded("picawtshook64.dll")) {
        MORVANE_REPORT_ERROR("XenDesktop Environment detected, disabling RDP.");
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Detected XenDesktop Environment, disabling RDP.");
        return MORVANE_CODE_ERROR;
    }
    rdp::State &s = rdp::state();
    std::unique_lock lock(s.start_mutex);
    // Fixes the driver's pong number on its first start, before any dispatch can hand it to
    // other_message.
    session::pong_number<rdp::RdpDriver>();
    if (s.session.guard.current() != nullptr)
        return MORVANE_CODE_SUCCESS;  // a start on another thread got there first
    // Looked up once per process; a failed lookup makes every later init fail at the next check
    // too, until forget_functions_for_testing.
    rdp::choose_functions(s);
    if (!rdp::channel_functions_complete(s.api)) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    // A writable array, because the open function takes a non-const char pointer.
    char name[] = "MRVNEVC";
    rdp::Handle channel = s.api.open(rdp::kCurrentSession, name, rdp::kStaticChannel);
    if (channel == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    void *buffer = nullptr;
    uint32_t bytes = 0;
    // The query returns a buffer allocated by the channel module. Every path after it frees that
    // buffer through release, and every failure closes the channel just opened.
    if (s.api.query(channel, rdp::kFileHandleClass, &buffer, &bytes) == 0) {
        MORVANE_REPORT_WINDOWS_ERROR();
        rdp::release(s, buffer);
        s.api.close(channel);
        return MORVANE_CODE_ERROR;
    }
    // The buffer must hold exactly one handle, which is 8 bytes in a 64-bit build; any other size
    // is rejected before anything is copied.
    if (buffer == nullptr || bytes != sizeof(rdp::Handle)) {
        MORVANE_REPORT_ERROR("Invalid pointer size in virtual channel initialization.");
        rdp::release(s, buffer);
        s.api.close(channel);
        return MORVANE_CODE_ERROR;
    }
    rdp::Handle file = nullptr;
    std::memcpy(&file, buffer, sizeof file);
    rdp::release(s, buffer);

    // One event per start; stop_session signals it to end a pending read, then closes it.
    rdp::Handle shutdown_event = port().create_event();
    if (shutdown_event == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        s.api.close(channel);
        return MORVANE_CODE_ERROR;
    }
    // Each failure from here releases what was made before it and stores nothing in the state, so
    // the next init starts clean.
    morvane_serial_dispatch *dispatch = session::make_dispatch();
    if (dispatch == nullptr) {
        port().close_handle(shutdown_event);
        s.api.close(channel);
        MORVANE_REPORT_ERROR("Out of memory.");
        return MORVANE_CODE_ERROR;
    }
    // Channel, file and event are stored before start_dispatch, because its read thread calls the
    // read callback, which loads the file and event at once.
    s.session.channel.store(channel);
    s.file.store(file);
    s.shutdown_event.store(shutdown_event);
    session::start_dispatch(s.session, dispatch,
                            {.read = morvane_rdp_read_channel,
                             .write = morvane_rdp_write_channel,
                             .other_message = session::other_message<rdp::RdpDriver>});
    // Marked active only once the dispatch runs; the connect and disconnect handlers test this
    // mark.
    morvane_remote_driver_set_active(&morvane_rdp_driver, 1);
    // start_mutex is released before the threads start, because the notification thread's session
    // handlers take it themselves.
    lock.unlock();
    rdp::start_threads(s);
    return MORVANE_CODE_SUCCESS;
}

// Shares write_mutex and channel with take_channel, so a stop waits for a write under way and any
// later write fails on the null channel.
morvane_error_code morvane_rdp_write_channel(const uint8_t *bytes, uint32_t length) {
    MORVANE_FUNCTION_SCOPE();
    rdp::State &s = rdp::state();
    return morvane::windows::write_session_channel(s.session.write_mutex, s.session.channel,
                                                   s.api.write, bytes, length);
}

// Called by the dispatch's read thread. Each call makes one read with its own event, and every
// path ends the read slot and closes that event.
morvane_error_code morvane_rdp_read_channel(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    rdp::State &s = rdp::state();
    Port &system = port();
    Handle file = s.file.load();
    Handle read_event = system.create_event();
    if (read_event == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    morvane_error_code result = MORVANE_CODE_ERROR;
    ReadSlot slot;
    switch (system.start_file_read(file, read_event, buffer, capacity, slot)) {
        // Completed at once: the count is set without waiting.
        case FileRead::Completed:
            *count = slot.bytes;
            result = MORVANE_CODE_SUCCESS;
            break;
        case FileRead::Failed:
            MORVANE_REPORT_WINDOWS_ERROR();
            break;
        case FileRead::Pending:
            // Blocks until either the read's event or the shutdown event that a stop or disconnect
            // signals.
            switch (system.wait_read(s.shutdown_event.load(), read_event)) {
                case Wake::ReadEvent: {
                    morvane_serial_dispatch *dispatch = s.session.reading.load();
                    // When the dispatch is closing, the completed bytes are dropped and the call
                    // returns the error result.
                    if (dispatch != nullptr && morvane::remote::reader_closing(dispatch))
                        break;  // the bytes are dropped
                    if (system.file_read_result(file, slot)) {
                        *count = slot.bytes;
                        result = MORVANE_CODE_SUCCESS;
                    } else {
                        MORVANE_REPORT_WINDOWS_ERROR();
                    }
                    break;
                }
                // Cancels the pending read before the slot is ended and the event closed.
                default:  // the channel shuts down, or the wait failed
                    system.cancel_file_read(file, slot);
                    break;
            }
            break;
    }
    // Reached after every outcome, including an immediate failure.
    system.end_file_read(slot);
    system.close_handle(read_event);
    return result;
}

// Stops with channel_gone false: devices close while requests can still be answered, then the
// dispatch, channel and event go.
morvane_error_code morvane_rdp_driver_destroy(morvane_device_driver *) {
    MORVANE_FUNCTION_SCOPE();
    rdp::stop_session(false);
    return MORVANE_CODE_SUCCESS;
}

// Runs the hidden window's message loop. Whatever happens, it ends by setting window_ready and
// notification_ended, so neither of the watcher's waits can block forever.
void morvane_rdp_notification_thread(void) {
    MORVANE_FUNCTION_SCOPE();
    using namespace morvane::windows;
    rdp::State &s = rdp::state();
    Port &system = port();
    Handle window = nullptr;
    // If the class cannot be registered, window stays null and the thread goes straight to marking
    // itself ended.
    if (system.register_window_class(rdp::kWindowClass, morvane_rdp_notification_window_callback)) {
        window = system.create_hidden_window(rdp::kWindowClass);
        if (window == nullptr)
            system.unregister_window_class(rdp::kWindowClass);
    }
    if (window != nullptr) {
        // Reset before the window is published, so destroy handling works again for a window made
        // after an earlier one was destroyed.
        s.window_destroyed.store(false);
        s.window.store(window);
        // Published before notifications are registered, so the watcher may send destroy as soon
        // as it wakes.
        rdp::mark_window_ready(s);
        if (s.api.register_notification != nullptr)
            s.api.register_notification(window, rdp::kThisSessionOnly);
        // After its destruction the window's retrieval fails or sees the
        // quit message: any result that is not positive ends the loop.
        while (system.pump_window_message(window) > 0) {
        }
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "RDP Notification Window Exiting");
        if (s.api.unregister_notification != nullptr)
            s.api.unregister_notification(window);
        system.unregister_window_class(rdp::kWindowClass);
        s.window.store(nullptr);
    }
    // Reached even when no window was made, so the watcher's two waits both return and both
    // threads can be joined.
    std::lock_guard lock(s.thread_mutex);
    s.window_ready = true;
    s.notification_ended = true;
    s.thread_changed.notify_all();
}

// Returns 0 for the messages it handles and 1 for all others.
intptr_t morvane_rdp_notification_window_callback(void *window, uint32_t message, uintptr_t wparam,
                                                  intptr_t) {
    using namespace morvane::windows;
    if (message == kWindowDestroy) {
        // Destroying the window sends this message again: only the first
        // one acts.
        if (rdp::state().window_destroyed.exchange(true))
            return 0;
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "RDP Notification Window Recieved Exit Signal (bye world!)");
        // Destroying the window and posting quit makes pump_window_message return a non-positive
        // result, which ends the thread's loop.
        port().destroy_window(window);
        port().post_quit();
        return 0;
    }
    // Session-change messages whose wparam is neither value fall through to return 1.
    if (message == kSessionChange && wparam == rdp::kRemoteConnect) {
        rdp::session_connected();
        return 0;
    }
    if (message == kSessionChange && wparam == rdp::kRemoteDisconnect) {
        rdp::session_disconnected();
        return 0;
    }
    return 1;
}

// Blocks in the local driver's wait, which returns only once that driver
// stops, then closes the notification window.
void morvane_rdp_shutdown_watcher_thread(void) {
    MORVANE_FUNCTION_SCOPE();
    rdp::State &s = rdp::state();
    while (morvane_real_thread_running() != 0) morvane_real_thread_wait();
    {
        std::unique_lock lock(s.thread_mutex);
        // Waits until the notification thread has published its window or given up, so the load
        // below is not null merely because that thread has not got there yet.
        s.thread_changed.wait(lock, [&] { return s.window_ready; });
    }
    // Null when the window was never made or its loop has already ended; nothing is sent then.
    if (rdp::Handle window = s.window.load()) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Real driver shutting down, shutting down RDP watching thread.");
        morvane::windows::port().send_window_message(window, morvane::windows::kWindowDestroy, 0,
                                                     0);
    }
    std::unique_lock lock(s.thread_mutex);
    // Returns only after the notification thread has finished its cleanup.
    s.thread_changed.wait(lock, [&] { return s.notification_ended; });
}

// True until both threads have been waited for, so that a shut-down always
// joins them, also when the window could not be made.
uint8_t morvane_rdp_thread_running(void) {
    rdp::State &s = rdp::state();
    std::lock_guard lock(s.thread_mutex);
    return s.notification_thread.joinable() || s.watcher_thread.joinable() ? 1 : 0;
}

// Moves each thread out under the lock and joins it without the lock, because both threads take
// thread_mutex before they end. The notification thread is joined first, then the watcher.
void morvane_rdp_thread_wait(void) {
    MORVANE_FUNCTION_SCOPE();
    rdp::State &s = rdp::state();
    std::thread notification;
    {
        std::lock_guard lock(s.thread_mutex);
        notification = std::move(s.notification_thread);
    }
    if (notification.joinable())
        notification.join();
    std::thread watcher;
    {
        std::lock_guard lock(s.thread_mutex);
        watcher = std::move(s.watcher_thread);
    }
    if (watcher.joinable())
        watcher.join();
}

const char *morvane_rdp_get_driver_name(void) {
    return "MSRDP";
}

// Slots filled by the session skeleton plus this driver's own entries; shutdown is the local
// driver's function.
morvane_device_driver morvane_rdp_driver = morvane::windows::session::driver_table<rdp::RdpDriver>(
    {.driver_init = morvane_rdp_driver_init,
     .driver_destroy = morvane_rdp_driver_destroy,
     .get_name = morvane_rdp_get_driver_name,
     .thread_running = morvane_rdp_thread_running,
     .wait_thread = morvane_rdp_thread_wait,
     .shutdown = morvane_real_shutdown});

}  // extern "C"
