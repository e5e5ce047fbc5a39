// The remote session of the end-to-end tests; see remote_session.h.
#include "e2e/remote_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "morvane/morvane-remote-client.h"
#include "pipevc/pipevc_driver.h"
#include "remote/dispatch_internal.h"
#include "remote/remote_client_internal.h"
#include "remote/remote_test_support.h"
#include "support/call_recorder.h"
#include "support/message_types.h"
#include "support/pad_commands.h"
#include "support/slowdown.h"
#include "support/temp_folder.h"

namespace morvane::e2e {
namespace {

// These are shared by every session in the process and cleared when a session starts; the
// callbacks below fill them.
morvane::testing::CallRecorder<Bytes> inputs;
morvane::testing::CallRecorder<Notice> notices;

// This guards both byte buffers, which tap fills from the channel's side while the test reads them
// through sent() and received().
std::mutex channel_mutex;
Bytes channel_sent;
Bytes channel_received;

// The flag picks the direction: client-to-server bytes go to channel_sent and the rest to
// channel_received.
void tap(bool sent, const uint8_t *bytes, uint32_t length) {
    std::lock_guard lock(channel_mutex);
    Bytes &into = sent ? channel_sent : channel_received;
    into.insert(into.end(), bytes, bytes + length);
}

}  // namespace

void InputLog::callback(morvane_device *, morvane_input_report *, uint8_t, uint8_t *raw,
                        uint32_t length) {
    inputs.record(Bytes(raw, raw + length));
}

std::vector<Bytes> InputLog::taken() {
    return inputs.snapshot();
}

void InputLog::clear() {
    inputs.clear();
}

bool InputLog::wait_for(size_t count, std::chrono::milliseconds limit) {
    return inputs.wait_for(count, limit);
}

void HotplugLog::callback(morvane_hotplug_type type, const char *path) {
    // A null path is recorded as an empty string.
    notices.record({type, path != nullptr ? path : ""});
}

// This waits for up to the limit and returns whatever was recorded, even if fewer than count
// notices arrived.
std::vector<Notice> HotplugLog::wait_for(size_t count, std::chrono::milliseconds limit) {
    notices.wait_for(count, limit);
    return notices.snapshot();
}

RemoteSession::RemoteSession(const SessionOptions &options) {
    remote::set_clock_for_testing(pipevc::stretched_seconds);
    // These are removed from this process's environment, so the values for the server are the ones
    // given to env below.
    for (const char *name : {"MORVANE_DEBUG", "MORVANE_TRACE"}) ::unsetenv(name);
    folder_ = morvane::testing::make_temp_folder("morvane-e2e-");
    const std::string control_path = folder_ + "/control";
    if (mkfifo(control_path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    // Opening the FIFO read-write returns without waiting for a reader. It also holds a read end,
    // so commands written before the server starts stay buffered in the pipe.
    control_fd_ = open(control_path.c_str(), O_RDWR | O_CLOEXEC);
    for (const std::string &command : options.initial_control) control(command);

    // libudev is not built with the thread checker: the lazy set-up inside
    // it that the server's hot-plug thread and a listing can both reach is
    // left to it.
    const std::string suppressions = folder_ + "/tsan.supp";
    std::ofstream(suppressions) << "called_from_lib:libudev.so.1\n";
    std::string tsan_options = "TSAN_OPTIONS=suppressions=" + suppressions;
    // Any TSAN_OPTIONS from the caller are appended after a ':' separator to the suppressions
    // setting.
    if (const char *inherited = std::getenv("TSAN_OPTIONS"))
        tsan_options += std::string(":") + inherited;
    std::vector<std::string> args = {"/usr/bin/env",
                                     tsan_options,
                                     options.debug_log ? "MORVANE_DEBUG=1" : "MORVANE_DEBUG=0",
                                     "MORVANE_DEBUG_LEVEL=FINE",
                                     "MORVANE_DEBUG_LOCATION=" + folder_ + "/",
                                     options.trace ? "MORVANE_TRACE=1" : "MORVANE_TRACE=0",
                                     "MORVANE_E2E_CLOCK_JUMP=" + clock_jump_file(),
                                     MORVANE_SIMPAD_RUN,
                                     "--pads",
                                     std::to_string(options.pads),
                                     "--control",
                                     control_path};
    if (!options.save_display.empty()) {
        args.emplace_back("--save-display");
        args.push_back(options.save_display);
    }
    args.emplace_back("--");
    // The jumping-clock build is a separate server program. Only it reacts to the clock-jump file
    // named in the environment.
    const std::vector<std::string> server = options.jumping_clock
                                                ? std::vector<std::string>{MORVANE_JUMPING_SERVER}
                                                : std::vector<std::string>{MORVANE_SERVER_PROGRAM};
    args.insert(args.end(), server.begin(), server.end());
    std::vector<const char *> argv;
    // These pointers point into args, which outlives use_peer_process below.
    for (auto &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    InputLog::clear();
    notices.clear();
    morvane_init();
    {
        std::lock_guard lock(channel_mutex);
        channel_sent.clear();
        channel_received.clear();
    }
    // The tap is installed before connect, so the first bytes exchanged are captured too.
    pipevc::set_channel_tap(tap);
    if (pipevc::use_peer_process(argv.data()) < 0 || pipevc::connect() != MORVANE_CODE_SUCCESS)
        throw std::runtime_error("cannot start the server");
    morvane_register_hotplug_callback(HotplugLog::callback);
}

RemoteSession::~RemoteSession() {
    end();
    if (control_fd_ >= 0)
        close(control_fd_);
    remote::testing::remove_folder(folder_);
    remote::set_clock_for_testing(nullptr);
}

std::vector<morvane_device *> RemoteSession::list() {
    morvane_device *chain = nullptr;
    morvane_list_devices(&chain);
    std::vector<morvane_device *> remote;
    for (morvane_device *d = chain; d != nullptr; d = d->next)
        if (d->driver == pipevc::driver())
            remote.push_back(d);
    if (chain != nullptr)
        lists_.push_back(chain);
    return remote;
}

void RemoteSession::control(const std::string &command) {
    const std::string line = command + "\n";
    if (write(control_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("control write failed");
}

bool RemoteSession::wait_for_bulk() {
    // No event marks the flag; it is set within one ping period of start.
    const auto limit = morvane::testing::patience(std::chrono::milliseconds(6000)).count();
    for (int waited = 0; waited < limit; waited += 20) {
        if (remote::morvane_remote_supports_bulk.load() != 0)
            return true;
        usleep(20000);
    }
    return false;
}

int RemoteSession::end() {
    // A second call, including the one from the destructor, does nothing and returns -1.
    if (ended_)
        return -1;
    ended_ = true;
    // Pads still open in any listed chain are closed before the chain is freed and the library is
    // destroyed.
    for (morvane_device *chain : lists_) {
        for (morvane_device *d = chain; d != nullptr; d = d->next)
            if (d->open != 0)
                morvane_close_device(d);
        morvane_free_device_list(chain);
    }
    lists_.clear();
    morvane_destroy();
    pipevc::set_channel_tap(nullptr);
    const int status = pipevc::last_peer_status();
    if (status < 0)
        return -1;
    // This gives the exit code of a normal exit, or 128 plus the signal number, for example 137
    // after signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string RemoteSession::server_log() const {
    return remote::testing::read_files_ending_in(folder_, ".log");
}

Bytes RemoteSession::sent() const {
    std::lock_guard lock(channel_mutex);
    return channel_sent;
}

Bytes RemoteSession::received() const {
    std::lock_guard lock(channel_mutex);
    return channel_received;
}

std::vector<int> RemoteSession::sent_types() const {
    return testing::message_types(sent());
}

std::string input_command(int pad, const Bytes &report) {
    return testing::input_command(pad, report);
}

Bytes tagged_coordinate(uint32_t tag) {
    return testing::tagged_coordinate(tag);
}

uint32_t tag_of(const Bytes &coordinate) {
    // A report shorter than six bytes has no tag and yields 0.
    if (coordinate.size() < 6)
        return 0;
    // The tag is little-endian in bytes 2 to 5. The top byte is widened to uint32_t first, so a
    // value of 0x80 or more is not shifted into int's sign bit.
    return coordinate[2] | (coordinate[3] << 8) | (coordinate[4] << 16) |
           (static_cast<uint32_t>(coordinate[5]) << 24);
}

}  // namespace morvane::e2e
