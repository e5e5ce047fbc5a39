/*
 * Holds the parts the test channel modules share: connecting to the loopback port the test names,
 * reading and writing a channel's socket, a table from handles to channels, a capped record of
 * received bytes and counted heap buffers. A handle is the address of its Channel, which the table
 * owns through a shared_ptr until remove. find and remove hand back shared_ptrs, so a call in
 * progress keeps its channel alive after another thread removes it. The exported standin_
 * functions give the test its probes over these.
 */
#include "loopback_channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace morvane::standin {
namespace {

std::atomic<int> buffers{0};
constexpr size_t kRecordLimit = 4u << 20;
std::mutex record_mutex;
std::string record;

bool start_winsock() {
    // Starts Winsock once per module, on the first connect; a failure is remembered, and every
    // later connect fails too.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

void Channel::end() {
    // broken is set before shutdown, so a reader woken by the shutdown, and every later call,
    // fails with ERROR_BROKEN_PIPE; the socket itself stays open until the destructor.
    broken.store(true);
    if (socket != INVALID_SOCKET)
        shutdown(socket, SD_BOTH);
}

Channel::~Channel() {
    if (socket != INVALID_SOCKET)
        closesocket(socket);
}

SOCKET connect_to_test_port() {
    char text[16] = {};
    const DWORD length = GetEnvironmentVariableA("MORVANE_TEST_CHANNEL_PORT", text, sizeof text);
    // Too long a value makes GetEnvironmentVariableA return the size it needs, which is not below
    // the buffer's; an unset one returns 0; both, like a non-number, give port 0.
    const int port = length > 0 && length < sizeof text ? std::atoi(text) : 0;
    if (port <= 0 || port > 65535 || !start_winsock()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_SOCKET;
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (s == INVALID_SOCKET ||
        connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // The Winsock error is read before closesocket can replace it.
        const int error = WSAGetLastError();
        if (s != INVALID_SOCKET)
            closesocket(s);
        SetLastError(static_cast<DWORD>(error));
        return INVALID_SOCKET;
    }
    BOOL on = TRUE;
    // Sends small messages at once instead of holding them back to combine them; a failure here is
    // ignored.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    return s;
}

bool receive_some(Channel &channel, char *buffer, uint32_t size, uint32_t &received) {
    received = 0;
    if (channel.broken.load()) {
        SetLastError(ERROR_BROKEN_PIPE);
        return false;
    }
    const int got = recv(channel.socket, buffer, static_cast<int>(size), 0);
    // 0 means the peer ended the connection and is reported as a broken pipe; a negative result
    // carries the socket error.
    if (got <= 0) {
        SetLastError(got == 0 ? ERROR_BROKEN_PIPE : static_cast<DWORD>(WSAGetLastError()));
        return false;
    }
    received = static_cast<uint32_t>(got);
    record_received(buffer, received);
    return true;
}

bool send_some(Channel &channel, const char *bytes, uint32_t length, uint32_t limit,
               uint32_t &sent) {
    sent = 0;
    if (channel.broken.load()) {
        SetLastError(ERROR_BROKEN_PIPE);
        return false;
    }
    // With length 100 and limit 30 it sends at most 30; a limit of 0 or at least 100 sends up to
    // all 100.
    const uint32_t size = limit != 0 && limit < length ? limit : length;
    const int put = send(channel.socket, bytes, static_cast<int>(size), 0);
    if (put < 0) {
        SetLastError(static_cast<DWORD>(WSAGetLastError()));
        return false;
    }
    sent = static_cast<uint32_t>(put);
    return true;
}

void *ChannelTable::add(std::shared_ptr<Channel> channel) {
    std::lock_guard lock(mutex_);
    void *handle = channel.get();
    channels_[handle] = std::move(channel);
    return handle;
}

std::shared_ptr<Channel> ChannelTable::find(void *handle) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(handle);
    if (it == channels_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<Channel> ChannelTable::remove(void *handle) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(handle);
    if (it == channels_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Moving out before the erase hands the caller the table's reference.
    std::shared_ptr<Channel> channel = std::move(it->second);
    channels_.erase(it);
    return channel;
}

void ChannelTable::break_all() {
    std::lock_guard lock(mutex_);
    for (auto &entry : channels_) entry.second->end();
}

int ChannelTable::count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(channels_.size());
}

void record_received(const char *bytes, size_t size) {
    std::lock_guard lock(record_mutex);
    // Keeps only what fits under the limit: with 10 bytes of room and 100 offered, 10 are kept;
    // the inner min keeps the subtraction from wrapping.
    record.append(bytes, std::min(size, kRecordLimit - std::min(kRecordLimit, record.size())));
}

size_t copy_received(char *buffer, size_t capacity) {
    std::lock_guard lock(record_mutex);
    // Returns the full size even when fewer bytes fit, so the caller can tell its buffer was too
    // small.
    std::memcpy(buffer, record.data(), std::min(capacity, record.size()));
    return record.size();
}

void *new_buffer(const void *bytes, size_t size) {
    void *buffer = std::malloc(size);
    if (buffer == nullptr)
        return nullptr;
    std::memcpy(buffer, bytes, size);
    // Counted only on success, so a failed malloc leaves the count unchanged.
    ++buffers;
    return buffer;
}

void release_buffer(void *buffer) {
    if (buffer == nullptr)
        return;
    --buffers;
    std::free(buffer);
}

int outstanding_buffers() {
    return buffers.load();
}

}  // namespace morvane::standin

namespace morvane::standin {

ChannelTable &channels() {
    // Built on first use.
    static ChannelTable table;
    return table;
}

}  // namespace morvane::standin

extern "C" __declspec(dllexport) void standin_break_channels() {
    morvane::standin::channels().break_all();
}

extern "C" __declspec(dllexport) int standin_open_channels() {
    return morvane::standin::channels().count();
}

extern "C" __declspec(dllexport) int standin_outstanding_buffers() {
    return morvane::standin::outstanding_buffers();
}

// What the pad servers sent on every channel so far: copies up to
// `capacity` bytes, returns how many there are.
extern "C" __declspec(dllexport) DWORD standin_received_bytes(char *buffer, DWORD capacity) {
    return static_cast<DWORD>(morvane::standin::copy_received(buffer, capacity));
}
