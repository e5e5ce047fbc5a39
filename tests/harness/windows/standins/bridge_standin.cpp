// A test-only stand-in for the remote-desktop channel bridge: the seven
// VDP_ functions over a loopback channel (loopback_channel.h). The channel's
// file handle is the client end of a named pipe opened for overlapped
// reads; a relay thread copies what arrives on the loopback connection into
// the pipe and closes the pipe when the connection ends. Writes go to the
// connection directly.
#include <cstdio>
#include <cstring>
#include <thread>

#include "loopback_channel.h"

namespace {

using namespace morvane::standin;

constexpr DWORD kCurrentSession = 0xffffffffu;
constexpr int kFileHandleClass = 1;

struct PipedChannel : Channel {
    HANDLE pipe_client = INVALID_HANDLE_VALUE;
    std::thread relay;

    ~PipedChannel() override {
        end();
        // A relay stuck on a full pipe gives up once the reading end is gone.
        if (pipe_client != INVALID_HANDLE_VALUE)
            CloseHandle(pipe_client);
        if (relay.joinable())
            relay.join();
    }
};

std::atomic<int> registered{0};
std::atomic<int> pipe_number{0};

void relay(SOCKET from, HANDLE to) {
    char buffer[4096];
    for (;;) {
        const int got = recv(from, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        record_received(buffer, static_cast<size_t>(got));
        DWORD written = 0;
        int at = 0;
        while (at < got &&
               WriteFile(to, buffer + at, static_cast<DWORD>(got - at), &written, nullptr) != FALSE)
            at += static_cast<int>(written);
        if (at < got)
            break;
    }
    CloseHandle(to);
}

// The two ends of a fresh pipe: the server end for the relay (blocking
// writes), the client end for overlapped reads.
bool make_pipe(HANDLE &server, HANDLE &client) {
    char name[96];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\morvane-standin-%lu-%d", GetCurrentProcessId(),
                  ++pipe_number);
    server = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                              nullptr);
    if (server == INVALID_HANDLE_VALUE)
        return false;
    client =
        CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(server);
        SetLastError(error);
        return false;
    }
    return true;
}

}  // namespace

#define STANDIN_ENTRY extern "C" __declspec(dllexport)

STANDIN_ENTRY HANDLE WINAPI VDP_VirtualChannelOpenEx(DWORD session, LPSTR name, DWORD flags) {
    if (session != kCurrentSession || name == nullptr || std::strcmp(name, "MRVNEVC") != 0 ||
        flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SOCKET s = connect_to_test_port();
    if (s == INVALID_SOCKET)
        return nullptr;
    auto channel = std::make_shared<PipedChannel>();
    channel->socket = s;
    HANDLE server = INVALID_HANDLE_VALUE;
    if (!make_pipe(server, channel->pipe_client))
        return nullptr;
    channel->relay = std::thread(relay, s, server);
    return channels().add(std::move(channel));
}

STANDIN_ENTRY BOOL WINAPI VDP_VirtualChannelClose(HANDLE handle) {
    std::shared_ptr<Channel> channel = channels().remove(handle);
    if (!channel)
        return FALSE;
    channel->end();
    return TRUE;
}

STANDIN_ENTRY BOOL WINAPI VDP_VirtualChannelWrite(HANDLE handle, PCHAR buffer, ULONG length,
                                                  PULONG written) {
    std::shared_ptr<Channel> channel = channels().find(handle);
    uint32_t sent = 0;
    if (!channel || !send_some(*channel, buffer, length, 0, sent))
        return FALSE;
    *written = sent;
    return TRUE;
}

STANDIN_ENTRY BOOL WINAPI VDP_VirtualChannelQuery(HANDLE handle, int info_class, PVOID *buffer,
                                                  DWORD *bytes) {
    std::shared_ptr<Channel> channel = channels().find(handle);
    if (!channel)
        return FALSE;
    if (info_class != kFileHandleClass || buffer == nullptr || bytes == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE file = static_cast<PipedChannel &>(*channel).pipe_client;
    *buffer = new_buffer(&file, sizeof file);
    *bytes = sizeof file;
    return TRUE;
}

STANDIN_ENTRY VOID WINAPI VDP_FreeMemory(PVOID memory) {
    release_buffer(memory);
}

STANDIN_ENTRY BOOL WINAPI VDP_RegisterSessionNotification(HWND window, DWORD) {
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ++registered;
    return TRUE;
}

STANDIN_ENTRY BOOL WINAPI VDP_UnRegisterSessionNotification(HWND window) {
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    --registered;
    return TRUE;
}

// The test's switches and probes.

STANDIN_ENTRY int standin_registered_windows() {
    return registered.load();
}
