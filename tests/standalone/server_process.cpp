// The server program under test; see server_process.h.
#include "standalone/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "morvane/morvane-serial.h"
#include "remote/dispatch_internal.h"
#include "standalone/message_queue.h"
#include "support/temp_folder.h"

// The test's own environment, which the constructor filters and copies for the child.
extern char **environ;

namespace morvane::standalone::testing {

namespace {

// The peer's decoder: one per test process.
struct Peer {
    MessageQueue messages;
    morvane_serial_dispatch *dispatch = nullptr;
};

Peer &peer() {
    static auto *instance = new Peer;
    return *instance;
}

// Set as the decoder's unhandled_func, so every message the peer decodes ends up in the queue that
// next() pops.
void on_message(morvane_messages *message) {
    peer().messages.push(message);
}

// Loops over partial writes and retries after EINTR; any other error, or a write of zero bytes,
// throws.
void write_all(int fd, const uint8_t *bytes, size_t length) {
    while (length > 0) {
        const ssize_t count = write(fd, bytes, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::runtime_error("write failed");
        bytes += count;
        length -= static_cast<size_t>(count);
    }
}

}  // namespace

// A message starts with the type byte, then seq in little-endian order: seq 0x01020304 gives 04 03
// 02 01.
Wire::Wire(morvane_serial_message_types type, uint32_t seq) {
    bytes_.push_back(static_cast<uint8_t>(type));
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(seq >> (8 * i)));
}

Wire &Wire::u8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

Wire &Wire::u32(uint32_t value) {
    // Unlike seq, u32 writes the most significant byte first: 0x01020304 gives 01 02 03 04.
    for (int i = 3; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

Wire &Wire::text(const std::string &text) {
    // A length prefix and then the raw characters with no terminator: "ab" gives 00 00 00 02 'a'
    // 'b'.
    u32(static_cast<uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

Bytes path_message(morvane_serial_message_types type, uint32_t seq, const std::string &path) {
    return Wire(type, seq).text(path).bytes();
}

Bytes bulk_read_message(uint32_t seq, const std::string &path, uint32_t maximum) {
    return Wire(MORVANE_MESSAGE_READ_BULK_REQUEST, seq).text(path).u32(maximum).bytes();
}

ServerProcess::ServerProcess(int pads, bool trace, Log log) {
    folder_ = morvane::testing::make_temp_folder("morvane-server-");
    control_path_ = folder_ + "/control";
    if (mkfifo(control_path_.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    // Opening the FIFO for both reading and writing does not wait for simpad-run to open its end.
    control_fd_ = open(control_path_.c_str(), O_RDWR | O_CLOEXEC);

    Peer &p = peer();
    p.dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    morvane_message_create_dispatch(p.dispatch);
    p.dispatch->unhandled_func = on_message;
    // A read thread of the decoder delivers messages to on_message as read_output appends bytes.
    morvane_message_create_dispatch_read_thread(p.dispatch);

    int input[2];
    int output[2];
    // The child reads its stdin from input[0] while the test writes input[1]; the child's stdout
    // goes to output[1] and the test reads output[0].
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    // libudev is not built with the thread checker: the lazy set-up inside
    // it that the library's hot-plug thread and a listing can both reach is
    // left to it.
    const std::string suppressions = folder_ + "/tsan.supp";
    std::ofstream(suppressions) << "called_from_lib:libudev.so.1\n";
    std::string tsan_options = "TSAN_OPTIONS=suppressions=" + suppressions;
    std::vector<std::string> env;
    // Every MORVANE_ variable of the test is dropped so that only the settings below reach the
    // server; an existing TSAN_OPTIONS is added after the suppressions file, joined with ':'.
    for (char **e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "TSAN_OPTIONS=", 13) == 0)
            tsan_options += std::string(":") + (*e + 13);
        else if (std::strncmp(*e, "MORVANE_", 8) != 0)
            env.emplace_back(*e);
    }
    env.push_back(tsan_options);
    env.emplace_back(log == Log::All ? "MORVANE_DEBUG=1" : "MORVANE_DEBUG=0");
    env.emplace_back("MORVANE_DEBUG_LEVEL=ALL");
    env.emplace_back("MORVANE_DEBUG_LOCATION=" + folder_ + "/");
    env.emplace_back(trace ? "MORVANE_TRACE=1" : "MORVANE_TRACE=0");
    std::vector<char *> envp;
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string pads_text = std::to_string(pads);
    // simpad-run gets the pad count and the control FIFO, and starts the server program named
    // after "--".
    std::vector<std::string> args = {MORVANE_SIMPAD_RUN,    "--pads",      pads_text,
                                     "--control",           control_path_, "--",
                                     MORVANE_SERVER_PROGRAM};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends of both pipes, so reading from_server_ reaches end of
    // stream once the child side closes its stdout.
    close(input[0]);
    close(output[1]);
    if (error != 0)
        throw std::runtime_error("cannot start simpad-run");
    to_server_ = input[1];
    from_server_ = output[0];
    // The reader starts last, once from_server_ is set.
    reader_ = std::thread([this] { read_output(); });
}

ServerProcess::~ServerProcess() {
    // First the server gets end of input on stdin and up to ten seconds to exit.
    if (!status_)
        close_and_wait(std::chrono::seconds(10));
    // If the child is still running, it is killed and reaped so that no process is left behind.
    if (!status_ && child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    // read_output returns only at end of stream or on an error, so it is joined after the child
    // has been dealt with.
    if (reader_.joinable())
        reader_.join();
    if (from_server_ >= 0)
        close(from_server_);
    if (control_fd_ >= 0)
        close(control_fd_);
    // The shared peer decoder is torn down, and the next ServerProcess makes a new one.
    morvane_message_destroy_dispatch(peer().dispatch);
    peer().dispatch = nullptr;
    remote::testing::remove_folder(folder_);
}

void ServerProcess::read_output() {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t count = read(from_server_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        {
            std::lock_guard lock(bytes_mutex_);
            // Raw bytes are kept for received_bytes before the decoder sees them.
            received_.insert(received_.end(), buffer, buffer + count);
        }
        morvane::remote::append_all(peer().dispatch, buffer, static_cast<uint32_t>(count));
    }
}

void ServerProcess::send(const Bytes &bytes) {
    {
        std::lock_guard lock(bytes_mutex_);
        // The bytes are recorded before they are written, so sent_bytes includes a request even if
        // the write throws.
        sent_.insert(sent_.end(), bytes.begin(), bytes.end());
    }
    write_all(to_server_, bytes.data(), bytes.size());
}

void ServerProcess::control(const std::string &command) {
    const std::string line = command + "\n";
    // The control channel takes one command per line.
    write_all(control_fd_, reinterpret_cast<const uint8_t *>(line.data()), line.size());
}

MessagePtr ServerProcess::next(std::chrono::milliseconds limit) {
    return peer().messages.pop(morvane::testing::patience(limit), true);
}

MessagePtr ServerProcess::next_sent(std::chrono::milliseconds limit) {
    return peer().messages.pop(limit, false);
}

MessagePtr ServerProcess::ask(const Bytes &request) {
    send(request);
    return next();
}

std::optional<int> ServerProcess::close_and_wait(std::chrono::milliseconds limit) {
    // Closing stdin is the server's signal to end; the fd is set to -1 so that a second call does
    // not close it again.
    if (to_server_ >= 0) {
        close(to_server_);
        to_server_ = -1;
    }
    return wait_for_end(limit);
}

std::optional<int> ServerProcess::wait_for_end(std::chrono::milliseconds limit) {
    // Once reaped, the child's status is kept and returned on every later call.
    if (status_)
        return status_;
    // The child's end as an event: its pidfd turns readable.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
    if (pidfd < 0)
        return std::nullopt;
    pollfd ready = {pidfd, POLLIN, 0};
    // On a timeout or error the child is not reaped, so a later call can wait for it again.
    const int woken = poll(&ready, 1, static_cast<int>(morvane::testing::patience(limit).count()));
    close(pidfd);
    int status = 0;
    if (woken != 1 || waitpid(child_, &status, 0) != child_)
        return std::nullopt;
    // A normal exit gives its code, and death by a signal gives 128 plus the signal, so SIGKILL
    // (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

long ServerProcess::server_memory_kb(const std::string &field) const {
    // The server is simpad-run's only child.
    std::ifstream children("/proc/" + std::to_string(child_) + "/task/" + std::to_string(child_) +
                           "/children");
    pid_t server = 0;
    // The first pid listed for simpad-run's main thread is taken; with no child yet, the result is
    // -1.
    if (!(children >> server))
        return -1;
    std::ifstream status("/proc/" + std::to_string(server) + "/status");
    const std::string prefix = field + ":";
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

Bytes ServerProcess::sent_bytes() const {
    std::lock_guard lock(bytes_mutex_);
    return sent_;
}

Bytes ServerProcess::received_bytes() const {
    std::lock_guard lock(bytes_mutex_);
    return received_;
}

std::string ServerProcess::log_text() const {
    // The server's debug output: the contents of the files ending in ".log" in the folder that
    // MORVANE_DEBUG_LOCATION named.
    return remote::testing::read_files_ending_in(folder_, ".log");
}

}  // namespace morvane::standalone::testing
