/*
 * Starts the Linux channel host as a child process and takes its report over one loopback TCP
 * connection, which then serves as a line-based control channel. `start` must succeed first, since
 * `control`, `servers`, `wait_for_servers` and `server_log` rely on the `socket_` and `folder_` it
 * sets. Bytes received beyond a newline stay in `pending_`, so each `read_line` returns one line
 * and keeps the rest for the next call. The destructor closes that connection, which is what ends
 * the detached host.
 */
#include <winsock2.h>

#include <windows.h>

#include "windows/e2e/channel_host_client.h"

#include "support/slowdown.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace morvane::wine {
namespace {

// Bounds each wait on the host: the connection, and every line read afterwards.
constexpr int kStartLimitMs = 20000;

// A Linux path as wine sees it (the Z: drive is "/").
std::string wine_path(const std::string &linux_path) {
    // Example: "/tmp/run" becomes "Z:\tmp\run"; only forward slashes are changed, so the input
    // must be an absolute Linux path.
    std::string path = "Z:" + linux_path;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Splits milliseconds into seconds and microseconds, e.g. 20000 gives {20, 0} and 1500 gives
    // {1, 500000}; true only when the single socket in the set is readable in time.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &limit) == 1;
}

}  // namespace

ChannelHost::~ChannelHost() {
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
}

// Records the step with the current Winsock error code and returns false, so callers can write
// `return fail(...)`.
bool ChannelHost::fail(const std::string &what) {
    error_ = what + " (" + std::to_string(WSAGetLastError()) + ")";
    return false;
}

bool ChannelHost::start() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return fail("WSAStartup");
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zeroed port lets the system pick a free one; `getsockname` reads the chosen port back
    // for the host's command line.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return fail("listen");
    // A Linux program started from wine runs detached: it ends when this
    // connection ends.
    std::string command = std::string(MORVANE_CHANNEL_HOST) + " --report-to " +
                          std::to_string(ntohs(address.sin_port)) +
                          " --simpad-run " MORVANE_SIMPAD_RUN " --server " MORVANE_SERVER_PROGRAM;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        closesocket(listener);
        error_ = "cannot start " + command;
        return false;
    }
    // The child is never waited on; its lifetime is tied to the accepted connection instead.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const bool came = readable(listener, kStartLimitMs);
    // `accept` is called only after `select` reports a pending connection, so it cannot block past
    // the start limit.
    socket_ = came ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(listener);
    if (socket_ == INVALID_SOCKET)
        return fail("the channel host did not report");
    std::string line;
    // Exactly three lines are read, in any order; unknown prefixes are ignored, and a missing one
    // leaves its field empty while `start` still succeeds.
    for (int i = 0; i < 3; ++i) {
        if (!read_line(line))
            return fail("the channel host did not say it was ready");
        if (line.rfind("ready ", 0) == 0) {
            std::istringstream words(line.substr(6));
            std::string port, folder;
            words >> port >> folder;
            folder_ = wine_path(folder);
            SetEnvironmentVariableA("MORVANE_TEST_CHANNEL_PORT", port.c_str());
        } else if (line.rfind("model ", 0) == 0) {
            model_ = line.substr(6);
        } else if (line.rfind("manufacturer ", 0) == 0) {
            manufacturer_ = line.substr(13);
        }
    }
    return true;
}

bool ChannelHost::read_line(std::string &line) {
    for (;;) {
        // A line already buffered is returned without touching the socket.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        if (!readable(socket_, kStartLimitMs))
            return false;
        char buffer[512];
        const int got = recv(socket_, buffer, sizeof buffer, 0);
        // Zero means the host closed the connection; below zero is an error. Both count as no
        // line.
        if (got <= 0)
            return false;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

bool ChannelHost::control(const std::string &command) {
    const std::string line = command + "\n";
    std::string reply;
    // True only when the whole line goes out in one `send` and the reply is exactly "ok".
    return send(socket_, line.data(), static_cast<int>(line.size()), 0) ==
               static_cast<int>(line.size()) &&
           read_line(reply) && reply == "ok";
}

int ChannelHost::servers() {
    std::string reply;
    if (send(socket_, "servers\n", 8, 0) != 8 || !read_line(reply))
        return -1;
    // A reply that is not a number yields 0 from `atoi`.
    return std::atoi(reply.c_str());
}

bool ChannelHost::wait_for_servers(int count, int ms) {
    // The limit is stretched by `patience`. `waited` counts only the 10 ms sleeps, not time spent
    // in `servers()`, and the count is checked at least once even when `ms` is 0.
    const auto limit = morvane::testing::patience(std::chrono::milliseconds(ms)).count();
    for (int waited = 0;; waited += 10) {
        if (servers() == count)
            return true;
        if (waited >= limit)
            return false;
        Sleep(10);
    }
}

std::string ChannelHost::server_log() const {
    std::string text;
    WIN32_FIND_DATAA found;
    // Concatenates every *.log file in the host's folder, in the order the search returns them;
    // empty when none matches.
    HANDLE search = FindFirstFileA((folder_ + "\\*.log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return text;
    do {
        std::ifstream file(folder_ + "\\" + found.cFileName, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        text += content.str();
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return text;
}

}  // namespace morvane::wine
