// A test-only stand-in for the Citrix channel module: the nine entry points
// the driver loads, over a loopback channel (loopback_channel.h), with
// session events raised by the test. Built in variants, each missing one
// entry point (STANDIN_WITHOUT_QUERY, STANDIN_WITHOUT_ACTIVE_PROTOCOL).
//
// Events raised while no call waits are queued; a flush (mask 0x80000000)
// releases only the calls that wait at that moment.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "loopback_channel.h"

namespace {

using namespace morvane::standin;

constexpr DWORD kCurrentSession = 0xffffffffu;
constexpr DWORD kFlush = 0x80000000u;

struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<DWORD> queued;
    unsigned long long flushes = 0;
    int waiting = 0;
};

// Never destroyed: a program that ends with a session thread waiting here has
// that thread killed wherever it is, possibly inside the thread library's
// process-wide lock that destroying a condition variable takes, and the
// module's unload would then spin on that lock for ever.
Events &events() {
    static auto *e = new Events;
    return *e;
}

std::atomic<bool> fail_session_query{false};
std::atomic<DWORD> open_delay_ms{0};
std::atomic<int> opens{0};
std::atomic<uint32_t> write_limit{0};

}  // namespace

#define STANDIN_ENTRY extern "C" __declspec(dllexport)

STANDIN_ENTRY BOOL WINAPI WFQuerySessionInformationA(HANDLE, DWORD session, int info_class,
                                                     LPSTR *buffer, DWORD *bytes) {
    if (fail_session_query.load() || session != kCurrentSession || buffer == nullptr ||
        bytes == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char text[] = "standin session";
    *buffer = static_cast<LPSTR>(new_buffer(text, sizeof text));
    *bytes = sizeof text;
    (void)info_class;
    return TRUE;
}

STANDIN_ENTRY HANDLE WINAPI WFVirtualChannelOpen(HANDLE, DWORD session, LPSTR name) {
    ++opens;
    if (const DWORD delay = open_delay_ms.load())
        Sleep(delay);
    if (session != kCurrentSession || name == nullptr || std::strcmp(name, "MRVN_VC") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SOCKET s = connect_to_test_port();
    if (s == INVALID_SOCKET)
        return nullptr;
    auto channel = std::make_shared<Channel>();
    channel->socket = s;
    return channels().add(std::move(channel));
}

STANDIN_ENTRY BOOL WINAPI WFVirtualChannelClose(HANDLE handle) {
    std::shared_ptr<Channel> channel = channels().remove(handle);
    if (!channel)
        return FALSE;
    channel->end();
    return TRUE;
}

STANDIN_ENTRY BOOL WINAPI WFVirtualChannelRead(HANDLE handle, ULONG, PCHAR buffer, ULONG size,
                                               PULONG read) {
    std::shared_ptr<Channel> channel = channels().find(handle);
    uint32_t got = 0;
    if (!channel || !receive_some(*channel, buffer, size, got))
        return FALSE;
    *read = got;
    return TRUE;
}

STANDIN_ENTRY BOOL WINAPI WFVirtualChannelWrite(HANDLE handle, PCHAR buffer, ULONG length,
                                                PULONG written) {
    std::shared_ptr<Channel> channel = channels().find(handle);
    uint32_t sent = 0;
    if (!channel || !send_some(*channel, buffer, length, write_limit.load(), sent))
        return FALSE;
    *written = sent;
    return TRUE;
}

#if !defined(STANDIN_WITHOUT_QUERY)
STANDIN_ENTRY BOOL WINAPI WFVirtualChannelQuery(HANDLE handle, int, PVOID *buffer, PULONG bytes) {
    std::shared_ptr<Channel> channel = channels().find(handle);
    if (!channel || channel->broken.load()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const char data[] = "MRVN_VC";
    *buffer = new_buffer(data, sizeof data);
    *bytes = sizeof data;
    return TRUE;
}
#endif

STANDIN_ENTRY VOID WINAPI WFFreeMemory(PVOID memory) {
    release_buffer(memory);
}

#if !defined(STANDIN_WITHOUT_ACTIVE_PROTOCOL)
STANDIN_ENTRY DWORD WINAPI WFGetActiveProtocol(DWORD) {
    return 1;
}
#endif

STANDIN_ENTRY BOOL WINAPI WFWaitSystemEvent(HANDLE, DWORD mask, DWORD *flags) {
    Events &e = events();
    std::unique_lock lock(e.mutex);
    if ((mask & kFlush) != 0) {
        ++e.flushes;
        e.changed.notify_all();
        return TRUE;
    }
    const unsigned long long flushes = e.flushes;
    ++e.waiting;
    e.changed.notify_all();
    e.changed.wait(lock, [&] { return !e.queued.empty() || e.flushes != flushes; });
    --e.waiting;
    e.changed.notify_all();
    if (e.flushes != flushes) {
        *flags = kFlush;
        return TRUE;
    }
    *flags = e.queued.front() & mask;
    e.queued.pop_front();
    return TRUE;
}

// The test's switches and probes.

STANDIN_ENTRY void standin_raise_event(DWORD flags) {
    Events &e = events();
    std::lock_guard lock(e.mutex);
    e.queued.push_back(flags);
    e.changed.notify_all();
}

// Waits up to `ms` until a call waits for events with nothing queued.
STANDIN_ENTRY BOOL standin_wait_for_waiter(DWORD ms) {
    Events &e = events();
    std::unique_lock lock(e.mutex);
    return e.changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return e.waiting > 0 && e.queued.empty(); });
}

// Waits up to `ms` until every raised event has been taken.
STANDIN_ENTRY BOOL standin_wait_for_taken(DWORD ms) {
    Events &e = events();
    std::unique_lock lock(e.mutex);
    return e.changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return e.queued.empty(); });
}

STANDIN_ENTRY void standin_fail_session_query(BOOL on) {
    fail_session_query.store(on != FALSE);
}

STANDIN_ENTRY void standin_set_open_delay(DWORD ms) {
    open_delay_ms.store(ms);
}

STANDIN_ENTRY void standin_limit_writes(DWORD bytes) {
    write_limit.store(bytes);
}

STANDIN_ENTRY int standin_opens() {
    return opens.load();
}
