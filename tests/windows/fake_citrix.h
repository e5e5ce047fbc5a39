// A scripted stand-in for the Citrix channel module: session events raised
// by the test, a flush that is lost unless a wait is under way, a channel
// that records what was written and can be broken, counts of what was
// handed out and freed, and session threads held at their very end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drivers/session/citrix_api.h"
#include "windows/fake_port.h"

namespace morvane::windows::testing {

struct FakeCitrix {
    std::mutex mutex;
    std::condition_variable changed;
    // script
    bool session_query_fails = false;
    bool open_fails = false;
    bool channel_alive = true;  // what the channel query answers
    bool write_fails = false;
    uint32_t max_chunk = 0xffffffffu;  // bytes one write takes at most
    bool hold_next_wait = false;       // the next wait stops before it waits
    bool answer_listings = true;       // a device list request gets an empty list
    bool hold_thread_exit = false;     // a session thread that waits ends only once it is clear
    std::set<std::string> missing;     // entry points not exported
    // observation
    std::deque<uint32_t> events;
    bool waiting = false;
    bool flushed = false;
    bool held = false;
    int waits = 0;
    int lost_flushes = 0;
    int exiting_threads = 0;  // session threads held at their end, or past it
    int exited_threads = 0;   // session threads let past their end
    int opens = 0;
    int buffers_out = 0;
    std::vector<uint8_t> written;
    int open_channels = 0;
    bool channel_closed = true;
    std::deque<std::vector<uint8_t>> incoming;

    static FakeCitrix *&current() {
        static FakeCitrix *fake = nullptr;
        return fake;
    }

    void raise(uint32_t flags) {
        std::unique_lock lock(mutex);
        const int before = waits;
        events.push_back(flags);
        changed.notify_all();
        // Handled once the session thread waits again.
        changed.wait(lock, [&] { return events.empty() && waiting && waits > before; });
    }
    // Waits until `done`, read under the fake's lock, holds.
    template <typename Done>
    void wait_until(Done done) {
        std::unique_lock lock(mutex);
        changed.wait(lock, done);
    }
    void wait_until_waiting() {
        wait_until([&] { return waiting; });
    }
    void wait_until_held() {
        wait_until([&] { return held; });
    }
    void release_hold() {
        std::lock_guard lock(mutex);
        hold_next_wait = false;
        changed.notify_all();
    }
    void wait_until_exiting() {
        wait_until([&] { return exiting_threads > 0; });
    }
    void release_thread_exit() {
        std::lock_guard lock(mutex);
        hold_thread_exit = false;
        changed.notify_all();
    }
    void wait_until_exited() {
        wait_until([&] { return exited_threads == exiting_threads; });
    }
    size_t written_size() {
        std::lock_guard lock(mutex);
        return written.size();
    }

    // The end of a session thread that waited under hold_thread_exit: runs
    // as the thread ends, after the last of the library's code on it, and
    // holds it there while the hold lasts.
    struct ThreadEnd {
        FakeCitrix &fake;
        ~ThreadEnd() {
            std::unique_lock lock(fake.mutex);
            ++fake.exiting_threads;
            fake.changed.notify_all();
            fake.changed.wait(lock, [&] { return !fake.hold_thread_exit; });
            ++fake.exited_threads;
            fake.changed.notify_all();
        }
    };

    // --- entry points ---
    static int MORVANE_WINAPI query_session(void *, uint32_t, int, char **buffer, uint32_t *bytes) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        if (f.session_query_fails)
            return 0;
        *buffer = static_cast<char *>(std::calloc(1, 16));
        *bytes = 16;
        ++f.buffers_out;
        return 1;
    }
    static void *MORVANE_WINAPI open(void *, uint32_t session, char *name) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        ++f.opens;
        if (f.open_fails || session != citrix::kCurrentSession || std::strcmp(name, "MRVN_VC") != 0)
            return nullptr;
        ++f.open_channels;
        f.channel_alive = true;
        f.channel_closed = false;
        return &f;
    }
    static int MORVANE_WINAPI close(void *) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        --f.open_channels;
        f.channel_alive = false;
        f.channel_closed = true;
        f.changed.notify_all();
        return 1;
    }
    static int MORVANE_WINAPI read(void *, uint32_t, char *buffer, uint32_t size, uint32_t *count) {
        FakeCitrix &f = *current();
        std::unique_lock lock(f.mutex);
        f.changed.wait(lock, [&] { return !f.incoming.empty() || f.channel_closed; });
        if (f.incoming.empty())
            return 0;
        std::vector<uint8_t> bytes = std::move(f.incoming.front());
        f.incoming.pop_front();
        *count = static_cast<uint32_t>(std::min<size_t>(size, bytes.size()));
        std::memcpy(buffer, bytes.data(), *count);
        return 1;
    }
    static int MORVANE_WINAPI write(void *, char *buffer, uint32_t length, uint32_t *written) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        if (f.write_fails || f.open_channels == 0)
            return 0;
        *written = std::min(length, f.max_chunk);
        f.written.insert(f.written.end(), buffer, buffer + *written);
        // A start announces the pads it lists: answer at once rather than
        // let the request wait out its time-out.
        constexpr uint8_t kDeviceListRequest = 1, kDeviceListResponse = 2;
        if (f.answer_listings && *written == 5 && buffer[0] == kDeviceListRequest) {
            f.incoming.push_back({kDeviceListResponse, static_cast<uint8_t>(buffer[1]),
                                  static_cast<uint8_t>(buffer[2]), static_cast<uint8_t>(buffer[3]),
                                  static_cast<uint8_t>(buffer[4]), 0});
            f.changed.notify_all();
        }
        return 1;
    }
    static int MORVANE_WINAPI query(void *, int, void **buffer, uint32_t *bytes) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        if (!f.channel_alive)
            return 0;
        *buffer = std::calloc(1, 4);
        *bytes = 4;
        ++f.buffers_out;
        return 1;
    }
    static void MORVANE_WINAPI free_memory(void *memory) {
        FakeCitrix &f = *current();
        std::lock_guard lock(f.mutex);
        if (memory != nullptr)
            --f.buffers_out;
        std::free(memory);
    }
    static uint32_t MORVANE_WINAPI active_protocol(uint32_t) { return 0; }
    static int MORVANE_WINAPI wait_event(void *, uint32_t mask, uint32_t *flags) {
        FakeCitrix &f = *current();
        std::unique_lock lock(f.mutex);
        if (mask == citrix::kFlushEvent) {
            if (f.waiting)
                f.flushed = true;
            else
                ++f.lost_flushes;
            f.changed.notify_all();
            return 1;
        }
        if (f.hold_thread_exit) {
            static thread_local ThreadEnd end{f};  // once per session thread
        }
        if (f.hold_next_wait) {
            f.held = true;
            f.changed.notify_all();
            f.changed.wait(lock, [&] { return !f.hold_next_wait; });
        }
        f.waiting = true;
        ++f.waits;
        f.changed.notify_all();
        f.changed.wait(lock, [&] { return f.flushed || !f.events.empty(); });
        f.waiting = false;
        if (f.flushed) {
            f.flushed = false;
            *flags = citrix::kFlushEvent;
        } else {
            *flags = f.events.front();
            f.events.pop_front();
        }
        return 1;
    }
};

// A FakePort whose loader hands out the fake channel module.
class CitrixPort : public FakePort {
  public:
    explicit CitrixPort(FakeCitrix &fake) : fake_(fake) {
        FakeCitrix::current() = &fake;
        named_modules["wfapi64.dll"] = &fake;
    }
    // Runs once when the local driver's stop closes its notice window (its
    // run flag is already clear then).
    std::function<void()> before_window_close;

    void close_notice_window() override {
        if (std::function<void()> step = std::exchange(before_window_close, nullptr))
            step();
        FakePort::close_notice_window();
    }
    void *find_export(Handle module, const char *name) override {
        if (module != &fake_)
            return FakePort::find_export(module, name);
        if (fake_.missing.count(name) != 0)
            return nullptr;
        const std::string n = name;
        if (n == "WFQuerySessionInformationA")
            return reinterpret_cast<void *>(&FakeCitrix::query_session);
        if (n == "WFVirtualChannelOpen")
            return reinterpret_cast<void *>(&FakeCitrix::open);
        if (n == "WFVirtualChannelClose")
            return reinterpret_cast<void *>(&FakeCitrix::close);
        if (n == "WFVirtualChannelRead")
            return reinterpret_cast<void *>(&FakeCitrix::read);
        if (n == "WFVirtualChannelWrite")
            return reinterpret_cast<void *>(&FakeCitrix::write);
        if (n == "WFVirtualChannelQuery")
            return reinterpret_cast<void *>(&FakeCitrix::query);
        if (n == "WFFreeMemory")
            return reinterpret_cast<void *>(&FakeCitrix::free_memory);
        if (n == "WFGetActiveProtocol")
            return reinterpret_cast<void *>(&FakeCitrix::active_protocol);
        if (n == "WFWaitSystemEvent")
            return reinterpret_cast<void *>(&FakeCitrix::wait_event);
        return nullptr;
    }

  private:
    FakeCitrix &fake_;
};

}  // namespace morvane::windows::testing
