// tandrel-remote-standalone.exe, as delivered, under wine: the channel
// carries raw bytes both ways (CR, LF and Ctrl-Z included), and input goes
// on after such bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "morvane/morvane-serial.h"
#include "program_paths.h"
#include "support/hex_text.h"
#include "support/slowdown.h"

namespace {

using Bytes = std::vector<uint8_t>;
using morvane::windows_programs::testing::beside_test_program;

// How long the program may take to end once its input is closed.
DWORD exit_wait_ms() {
    return static_cast<DWORD>(morvane::testing::patience(std::chrono::milliseconds(10000)).count());
}

std::string hex(const Bytes &bytes) {
    return morvane::test_support::hex_text(bytes.data(), bytes.size());
}

// The encoder's bytes of a message, as the server's dispatch writes them.
Bytes *captured = nullptr;
morvane_error_code capture(const uint8_t *bytes, uint32_t length) {
    captured->insert(captured->end(), bytes, bytes + length);
    return MORVANE_CODE_SUCCESS;
}

Bytes encode(morvane_messages &message) {
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    Bytes bytes;
    if (morvane_message_create_dispatch(dispatch) != MORVANE_CODE_SUCCESS) {
        std::free(dispatch);
        return bytes;
    }
    dispatch->write_func = capture;
    captured = &bytes;
    EXPECT_EQ(morvane_serial_send_message(dispatch, &message), MORVANE_CODE_SUCCESS);
    captured = nullptr;
    morvane_message_destroy_dispatch(dispatch);
    return bytes;
}

Bytes header(morvane_serial_message_types type, uint32_t seq) {
    Bytes bytes{static_cast<uint8_t>(type)};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(seq >> (8 * i)));
    return bytes;
}

// The listing the server gives under wine: no pad, since wine's virtual HID
// devices are not of the pads' vendor.
Bytes empty_listing(uint32_t seq) {
    morvane_messages reply{};
    reply.common.message_id = MORVANE_MESSAGE_DEVICEENUM_RESPONSE;
    reply.common.seq_num = seq;
    reply.enum_response.device_count = 0;
    reply.enum_response.device_list = nullptr;
    return encode(reply);
}

bool starts_at(const Bytes &stream, size_t at, const Bytes &part) {
    return stream.size() - at >= part.size() &&
           std::equal(part.begin(), part.end(), stream.begin() + static_cast<long>(at));
}

// How many of `expected` the stream holds, in order, with nothing between
// them but the server's PINGs; `exact` is set when no byte is left over.
size_t matched(const Bytes &stream, const std::vector<Bytes> &expected, bool *exact) {
    const Bytes ping = header(MORVANE_MESSAGE_PING, 1);
    size_t at = 0;
    size_t found = 0;
    for (;;) {
        if (found < expected.size() && starts_at(stream, at, expected[found])) {
            at += expected[found++].size();
        } else if (starts_at(stream, at, ping)) {
            at += ping.size();
        } else {
            break;
        }
    }
    *exact = at == stream.size();
    return found;
}

// The server with its standard input and output on pipes of this process.
class ServerProgram {
  public:
    ServerProgram() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE child_in = nullptr, child_out = nullptr;
        if (!CreatePipe(&child_in, &to_server_, &inherit, 0) ||
            !CreatePipe(&from_server_, &child_out, &inherit, 0))
            return;
        SetHandleInformation(to_server_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(from_server_, HANDLE_FLAG_INHERIT, 0);
        HANDLE null_device = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                                         OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_in;
        startup.hStdOutput = child_out;
        startup.hStdError = null_device;
        std::string program = beside_test_program(MORVANE_SERVER_PROGRAM);
        std::string command = "\"" + program + "\"";
        PROCESS_INFORMATION info{};
        if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
        }
        // Only the child holds these ends now: its exit ends our reads.
        CloseHandle(child_in);
        CloseHandle(child_out);
        CloseHandle(null_device);
        if (process_ != nullptr)
            reader_ = std::thread([this] { read_output(); });
    }

    ~ServerProgram() {
        close_input();
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, exit_wait_ms()) != WAIT_OBJECT_0)
                TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        if (reader_.joinable())
            reader_.join();
        CloseHandle(from_server_);
    }

    bool started() const { return process_ != nullptr; }

    void send(const Bytes &bytes) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(to_server_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr));
        ASSERT_EQ(written, bytes.size());
    }

    void close_input() {
        if (to_server_ != nullptr)
            CloseHandle(to_server_);
        to_server_ = nullptr;
    }

    // Waits until `done` holds for the bytes received so far, at most `limit`
    // stretched by the runner's slowdown factor.
    template <typename Done>
    bool wait_for(std::chrono::seconds limit, Done done) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, morvane::testing::patience(limit), [&] {
            return done(received_) || ended_;
        }) && done(received_);
    }

    // The exit code once the program has ended, all its output read.
    DWORD wait_for_exit() {
        if (WaitForSingleObject(process_, exit_wait_ms()) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_, &code);
        reader_.join();
        return code;
    }

    Bytes received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    void read_output() {
        uint8_t chunk[4096];
        DWORD count = 0;
        while (ReadFile(from_server_, chunk, sizeof chunk, &count, nullptr) && count > 0) {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), chunk, chunk + count);
            arrived_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }

    HANDLE process_ = nullptr;
    HANDLE to_server_ = nullptr;
    HANDLE from_server_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    Bytes received_;
    bool ended_ = false;
};

TEST(WineServerProgram, CarriesNewlineAndEndOfFileBytesUnchangedBothWays) {
    // The first sequence number is CR, LF, Ctrl-Z, CR on the wire: text mode
    // would drop the CR of CR LF and end the input at the Ctrl-Z on the way
    // in, and write CR LF for the LF on the way out.
    const uint32_t awkward = 0x0D1A0A0D;
    const uint32_t plain = 0x00000042;
    const std::vector<Bytes> answers{empty_listing(awkward), empty_listing(plain)};
    ASSERT_FALSE(answers[0].empty());

    ServerProgram server;
    ASSERT_TRUE(server.started()) << "cannot start " << MORVANE_SERVER_PROGRAM;
    Bytes requests = header(MORVANE_MESSAGE_DEVICEENUM_REQUEST, awkward);
    const Bytes second = header(MORVANE_MESSAGE_DEVICEENUM_REQUEST, plain);
    requests.insert(requests.end(), second.begin(), second.end());
    server.send(requests);

    bool exact = false;
    EXPECT_TRUE(server.wait_for(
        std::chrono::seconds(30),
        [&](const Bytes &stream) { return matched(stream, answers, &exact) == answers.size(); }))
        << "received: " << hex(server.received()) << "\nexpected: " << hex(answers[0])
        << "\nthen: " << hex(answers[1]);

    // The end of the channel ends the server, with code 0; nothing but
    // PINGs came besides the two listings.
    server.close_input();
    EXPECT_EQ(server.wait_for_exit(), 0u);
    const Bytes stream = server.received();
    EXPECT_EQ(matched(stream, answers, &exact), answers.size());
    EXPECT_TRUE(exact) << hex(stream);
}

}  // namespace
