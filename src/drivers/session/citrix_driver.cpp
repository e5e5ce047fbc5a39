// "CITRIXVC": the Citrix session's virtual channel to the pad server of the
// user's machine. The channel module is loaded at run time; a session
// thread starts the driver when a client connects and stops it when its own
// channel goes away.
#include "drivers/session/citrix_driver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "base/sleep_hook.h"
#include "drivers/session/citrix_api.h"
#include "drivers/session/session_channel_write.h"
#include "drivers/session/session_driver.h"
#include "drivers/windows/real_driver.h"
#include "drivers/windows/system_port.h"
#include "drivers/windows/windows_error.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-remote-client.h"
#include "remote/channel_session.h"

namespace morvane::windows::citrix {
namespace {

// A pause is at most 20 steps of 100 ms, 2 s in all, cut short as soon as the local driver is no
// longer running.
constexpr int kPauseSteps = 20;
constexpr unsigned kPauseStepUs = 100000;
// How often the thread-wait call repeats its flush while the session thread has not ended.
constexpr auto kFlushInterval = std::chrono::milliseconds(200);

// Atomic because the session thread, channel reads and writes, and shutdown use the pointers at
// the same time. Shutdown stores null into each, and callers load a pointer once before calling
// it.
struct Api {
    std::atomic<QuerySessionInformationFunc> query_session{nullptr};
    std::atomic<ChannelOpenFunc> open{nullptr};
    std::atomic<ChannelCloseFunc> close{nullptr};
    std::atomic<ChannelReadFunc> read{nullptr};
    std::atomic<ChannelWriteFunc> write{nullptr};
    std::atomic<ChannelQueryFunc> query{nullptr};
    std::atomic<FreeMemoryFunc> free_memory{nullptr};
    std::atomic<GetActiveProtocolFunc> active_protocol{nullptr};
    std::atomic<WaitSystemEventFunc> wait_event{nullptr};
};

// One instance for the process. thread_mutex guards session_thread and thread_ended, and
// thread_changed is signalled when thread_ended is set.
struct State {
    std::mutex start_mutex;  // driver_init, destroy and shutdown one at a time
    windows::Handle module = nullptr;
    Api api;
    // Buffer returned by the session query; it must be released with the module's free_memory.
    char *session_info = nullptr;
    session::Session session;

    std::mutex thread_mutex;
    std::condition_variable thread_changed;
    std::thread session_thread;
    bool thread_ended = false;

    // A session thread that ended by itself (the local driver stopped
    // before it) and was never waited for.
    ~State() {
        if (session_thread.joinable()) {
            if (thread_ended)
                session_thread.join();
            else
                session_thread.detach();
        }
    }
};

// Built on first use; the language makes that first construction thread-safe.
State &state() {
    static State s;
    return s;
}

// The skeleton's view of this driver.
struct CitrixDriver {
    static session::Session &session() { return state().session; }
    static morvane_device_driver &table() { return morvane_citrix_driver; }
    static constexpr session::Name kPrefix{"morvane_citrix"};
};

// Only an empty slot is looked up, so repeated inits keep the pointers; after shutdown nulls them,
// the next init looks them up again.
template <typename Func>
void resolve(std::atomic<Func> &slot, windows::Handle module, const char *name) {
    if (slot.load() == nullptr)
        slot.store(reinterpret_cast<Func>(port().find_export(module, name)));
}

// False when any required export is missing. Slots found before the failing one stay filled.
bool resolve_entry_points(State &s) {
    Api &a = s.api;
    resolve(a.query_session, s.module, "WFQuerySessionInformationA");
    resolve(a.open, s.module, "WFVirtualChannelOpen");
    resolve(a.close, s.module, "WFVirtualChannelClose");
    resolve(a.read, s.module, "WFVirtualChannelRead");
    resolve(a.write, s.module, "WFVirtualChannelWrite");
    resolve(a.query, s.module, "WFVirtualChannelQuery");
    resolve(a.free_memory, s.module, "WFFreeMemory");
    resolve(a.active_protocol, s.module, "WFGetActiveProtocol");
    resolve(a.wait_event, s.module, "WFWaitSystemEvent");
    // The channel query is optional.
    return a.query_session && a.open && a.close && a.read && a.write && a.free_memory &&
           a.active_protocol && a.wait_event;
}

// Needs free_memory while session_info is set; stop_session checks for it before calling.
void free_session_info(State &s) {
    if (s.session_info != nullptr)
        s.api.free_memory.load()(s.session_info);
    s.session_info = nullptr;
}

// A thread that ended by itself (a session event found the local driver
// stopped) is joined here, so that this start runs a new one.
void start_session_thread(State &s) {
    std::lock_guard lock(s.thread_mutex);
    if (s.session_thread.joinable() && !s.thread_ended)
        return;
    if (s.session_thread.joinable())
        s.session_thread.join();
    s.thread_ended = false;
    s.session_thread = std::thread(morvane_check_citrix_thread);
}

// Whether the session thread ends now: when the local driver has stopped or
// the wait is gone. Decided under the lock a start checks, so that a start
// that found the thread still running can leave the session to it.
bool session_thread_ends(State &s, bool wait_gone) {
    std::lock_guard lock(s.thread_mutex);
    if (!wait_gone && morvane_real_thread_running() != 0)
        return false;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Citrix session thread exiting");
    s.thread_ended = true;
    s.thread_changed.notify_all();
    return true;
}

void pause_session_thread() {
    for (int step = 0; step < kPauseSteps && morvane_real_thread_running() != 0; ++step)
        sleep_us(kPauseStepUs);
}

// Stops the running session. With the channel already gone, pending and new
// requests fail before the devices are closed, so no close waits for a
// reply that cannot come.
void stop_session(bool channel_gone) {
    State &s = state();
    std::lock_guard lock(s.start_mutex);
    if (channel_gone)
        s.session.guard.fail_requests();
    remote::close_driver_devices(&morvane_citrix_driver);
    if (s.api.free_memory.load() != nullptr)
        free_session_info(s);
    if (Handle channel = session::take_channel(s.session))
        s.api.close.load()(channel);
    session::stop_dispatch(s.session);
}

// Already active means this connect needs no new init. An init failure returns false, and the
// session thread then pauses before waiting again.
bool session_connected() {
    if (morvane_remote_driver_active(&morvane_citrix_driver) != 0)
        return true;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Citrix sesssion just connected, initializing Citrix driver.");
    if (morvane_citrix_driver_init() != MORVANE_CODE_SUCCESS)
        return false;
    morvane_remote_driver_set_active(&morvane_citrix_driver, 1);
    remote::announce_attached_devices();
    return true;
}

// A successful query on the stored channel means that channel is still alive, so the disconnect
// belonged to another session; the query's buffer is released. A failed query, or no query export,
// stops the session. A driver that is not active is left alone.
void session_disconnected() {
    State &s = state();
    // Without the channel query a disconnect counts as ours.
    if (ChannelQueryFunc query = s.api.query.load()) {
        void *buffer = nullptr;
        uint32_t bytes = 0;
        if (query(s.session.channel.load(), 0, &buffer, &bytes) != 0) {
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                        "Citrix sesssion just disconnected, but it wasn't our session.");
            s.api.free_memory.load()(buffer);
            return;
        }
    }
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                "Citrix sesssion just disconnected, it was ours, destroying Citrix driver.");
    if (morvane_remote_driver_active(&morvane_citrix_driver) == 0)
        return;
    morvane_remote_driver_set_active(&morvane_citrix_driver, 0);
    stop_session(true);
}

}  // namespace

morvane_serial_dispatch *running_dispatch() {
    return state().session.guard.current();
}

}  // namespace morvane::windows::citrix

namespace citrix = morvane::windows::citrix;
namespace session = morvane::windows::session;

extern "C" {

// The module stays loaded across inits until shutdown. The session thread is started before the
// channel exists, and each later failure closes or frees only what this call made.
morvane_error_code morvane_citrix_driver_init(void) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    std::lock_guard lock(s.start_mutex);
    if (s.module == nullptr) {
        s.module = morvane::windows::port().load_named_module(citrix::kModuleName);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "Attempting to load wfapi64.dll for Citrix support: module: %p", s.module);
        if (s.module == nullptr) {
            MORVANE_REPORT_ERROR("Unable to load Citrix DLL (wfapi.dll).");
            return MORVANE_CODE_ERROR;
        }
    }
    if (!citrix::resolve_entry_points(s)) {
        MORVANE_REPORT_ERROR("Unable to find required entry points in Citrix DLL (wfapi.dll).");
        return MORVANE_CODE_ERROR;
    }
    session::pong_number<citrix::CitrixDriver>();
    citrix::start_session_thread(s);
    // A dispatch already present means a start on another thread finished, so this call opens no
    // second channel.
    if (s.session.guard.current() != nullptr)
        return MORVANE_CODE_SUCCESS;  // a start on another thread got there first

    citrix::free_session_info(s);
    uint32_t bytes = 0;
    if (s.api.query_session.load()(nullptr, citrix::kCurrentSession, citrix::kSessionInfoClass,
                                   &s.session_info, &bytes) == 0) {
        s.session_info = nullptr;
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unable to query for Citrix session information.");
        return MORVANE_CODE_ERROR;
    }
    // A writable array because the open function takes a non-const name.
    char name[] = "MRVN_VC";
    citrix::Handle channel = s.api.open.load()(nullptr, citrix::kCurrentSession, name);
    if (channel == nullptr) {
        MORVANE_REPORT_WINDOWS_ERROR();
        citrix::free_session_info(s);
        return MORVANE_CODE_ERROR;
    }
    morvane_serial_dispatch *dispatch = session::make_dispatch();
    if (dispatch == nullptr) {
        s.api.close.load()(channel);
        citrix::free_session_info(s);
        MORVANE_REPORT_ERROR("Out of memory.");
        return MORVANE_CODE_ERROR;
    }
    // The channel is stored before dispatch starts, so the read and write callbacks find it.
    s.session.channel.store(channel);
    session::start_dispatch(s.session, dispatch,
                            {.read = morvane_citrix_read_channel,
                             .write = morvane_citrix_write_channel,
                             .other_message = session::other_message<citrix::CitrixDriver>});
    return MORVANE_CODE_SUCCESS;
}

// The session's write_mutex is handed over with the channel, so writes from different threads do
// not interleave.
morvane_error_code morvane_citrix_write_channel(const uint8_t *bytes, uint32_t length) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    return morvane::windows::write_session_channel(s.session.write_mutex, s.session.channel,
                                                   s.api.write.load(), bytes, length);
}

// Blocks until data arrives. A stopped session, whose channel is null, fails at once, and *count
// is set only on success.
morvane_error_code morvane_citrix_read_channel(uint8_t *buffer, uint32_t capacity,
                                               uint32_t *count) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    citrix::Handle channel = s.session.channel.load();
    uint32_t read = 0;
    if (channel == nullptr ||
        s.api.read.load()(channel, citrix::kWaitForever, reinterpret_cast<char *>(buffer), capacity,
                          &read) == 0) {
        MORVANE_REPORT_WINDOWS_ERROR();
        return MORVANE_CODE_ERROR;
    }
    *count = read;
    return MORVANE_CODE_SUCCESS;
}

// Each round reloads the wait pointer; a null one, after shutdown, or a stopped local driver ends
// the thread. When one wait reports both events, the disconnect is handled first, so a drop
// followed by a reconnect restarts the driver. A failed wait, other events or a failed connect
// pause the loop, so it cannot spin.
void morvane_check_citrix_thread(void) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    for (;;) {
        citrix::WaitSystemEventFunc wait = s.api.wait_event.load();
        if (citrix::session_thread_ends(s, wait == nullptr))
            return;
        uint32_t flags = 0;
        const bool waited = wait(nullptr, citrix::kAllEvents, &flags) != 0;
        bool handled = false;
        if (waited && (flags & citrix::kDisconnectEvent) != 0) {
            citrix::session_disconnected();
            handled = true;
        }
        if (waited && (flags & citrix::kConnectEvent) != 0) {
            handled = true;
            if (!citrix::session_connected())
                handled = false;
        }
        if (!handled)
            citrix::pause_session_thread();
    }
}

// Passes false, so pending requests are not failed before the devices close.
morvane_error_code morvane_citrix_driver_destroy(morvane_device_driver *) {
    MORVANE_FUNCTION_SCOPE();
    citrix::stop_session(false);
    return MORVANE_CODE_SUCCESS;
}

const char *morvane_citrix_get_driver_name(void) {
    return session::kCitrixDriverName;
}

// True until the thread has been waited for, also once it has ended by
// itself, so that a shut-down always joins it.
uint8_t morvane_citrix_thread_running(void) {
    citrix::State &s = citrix::state();
    std::lock_guard lock(s.thread_mutex);
    return s.session_thread.joinable() ? 1 : 0;
}

// Flushes the session wait again every 200 ms: a flush sent before the
// thread waits is lost.
void morvane_citrix_thread_wait(void) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    std::unique_lock lock(s.thread_mutex);
    if (!s.session_thread.joinable())
        return;
    while (!s.thread_ended) {
        if (citrix::WaitSystemEventFunc wait = s.api.wait_event.load()) {
            lock.unlock();
            uint32_t flags = 0;
            wait(nullptr, citrix::kFlushEvent, &flags);
            lock.lock();
        }
        s.thread_changed.wait_for(lock, citrix::kFlushInterval, [&] { return s.thread_ended; });
    }
    std::thread ended = std::move(s.session_thread);
    lock.unlock();
    ended.join();
}

// Every pointer is cleared before the module is freed, so a session thread that reloads its wait
// pointer finds null and ends. Nothing happens when no module was loaded.
void morvane_citrix_shutdown(void) {
    MORVANE_FUNCTION_SCOPE();
    citrix::State &s = citrix::state();
    std::lock_guard lock(s.start_mutex);
    if (s.module == nullptr)
        return;
    s.api.query_session.store(nullptr);
    s.api.open.store(nullptr);
    s.api.close.store(nullptr);
    s.api.read.store(nullptr);
    s.api.write.store(nullptr);
    s.api.query.store(nullptr);
    s.api.free_memory.store(nullptr);
    s.api.active_protocol.store(nullptr);
    s.api.wait_event.store(nullptr);
    morvane::windows::port().free_module(s.module);
    s.module = nullptr;
}

// driver_table fills the operations not given here from the session templates.
morvane_device_driver morvane_citrix_driver =
    morvane::windows::session::driver_table<citrix::CitrixDriver>(
        {.driver_init = morvane_citrix_driver_init,
         .driver_destroy = morvane_citrix_driver_destroy,
         .get_name = morvane_citrix_get_driver_name,
         .thread_running = morvane_citrix_thread_running,
         .wait_thread = morvane_citrix_thread_wait,
         .shutdown = morvane_citrix_shutdown});

}  // extern "C"
