/*
 * Provides a device driver that forwards device calls over a byte channel to a peer process
 * through a serial dispatch. use_channel or use_peer_process stages the channel. connect registers
 * the table and runs driver_init, which makes that channel active, hooks the dispatch's read,
 * write and unhandled callbacks, and starts its read thread. Device calls go through the shared
 * guard. driver_destroy stops the guard, wakes the blocked reader through a self-pipe, then closes
 * the channel and reaps the peer.
 */
#include "pipevc/pipevc_driver.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "base/log.h"
#include "drivers/linux/real_driver.h"
#include "remote/channel_session.h"
#include "remote/dispatch_internal.h"
#include "remote/remote_test_support.h"
#include "support/slowdown.h"

namespace morvane::pipevc {
namespace {

// How long driver_destroy waits for a peer process before it kills it (on a
// native run; stretched by the runner's slowdown factor).
constexpr int kPeerExitMs = 5000;

// Holds the running dispatch for guarded calls; stop hands it back so teardown runs once.
remote::DispatchGuard guard;
// The dispatch whose read thread calls handle_other_message; it stays set
// until that thread has been joined.
std::atomic<morvane_serial_dispatch *> reading{nullptr};

// Staged channel, taken and reset by driver_init, so a later init fails until a new channel is
// given.
int next_read_fd = -1;
int next_write_fd = -1;
pid_t next_peer = -1;

// The channel of the running driver; written only while no dispatch runs.
int read_fd = -1;
int write_fd = -1;
// Self-pipe; a byte written to the write end ends read_channel's endless poll.
int wake_fds[2] = {-1, -1};
pid_t peer = -1;
// Raw waitpid status of the last peer, or -1 when none was reaped.
std::atomic<int> peer_status{-1};
// Observer called with true for outgoing bytes and false for incoming ones.
std::atomic<ChannelTap> channel_tap{nullptr};
// Makes each tap call and its write happen together, so taps see writes in channel order.
std::mutex write_mutex;

uint32_t pong_number() {
    static const uint32_t number = morvane_remote_new_pong_number();
    return number;
}

morvane_error_code write_channel(const uint8_t *bytes, uint32_t length) {
    std::lock_guard lock(write_mutex);
    if (ChannelTap tap = channel_tap.load())
        tap(true, bytes, length);
    return remote::testing::write_all(write_fd, bytes, length);
}

// Blocks until bytes arrive, the channel ends or driver_destroy wakes it.
morvane_error_code read_channel(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    pollfd fds[2] = {{read_fd, POLLIN, 0}, {wake_fds[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0)
        if (errno != EINTR)
            return MORVANE_CODE_ERROR;
    // A wake takes precedence even when channel bytes are also ready.
    if (fds[1].revents != 0)
        return MORVANE_CODE_ERROR;
    const morvane_error_code result = remote::testing::read_some(read_fd, buffer, capacity, count);
    if (ChannelTap tap = channel_tap.load(); tap != nullptr && result == MORVANE_CODE_SUCCESS)
        tap(false, buffer, *count);
    return result;
}

void handle_other_message(morvane_messages *message) {
    morvane_remote_handle_other_message(reading.load(), message, pong_number());
}

void close_fd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Polls every 10 ms. For example, a limit of 5000 means up to 500 checks. A waitpid error returns
// at once and leaves the status at -1, as does a kill after the limit.
void wait_for_peer(pid_t pid) {
    peer_status.store(-1);
    const auto limit = morvane::testing::patience(std::chrono::milliseconds(kPeerExitMs)).count();
    for (int waited = 0; waited < limit; waited += 10) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            peer_status.store(status);
        if (ended != 0)
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

morvane_error_code driver_init() {
    MORVANE_FUNCTION_SCOPE();
    if (next_read_fd < 0 || next_write_fd < 0) {
        MORVANE_REPORT_ERROR("No channel was given to the PIPEVC driver.");
        return MORVANE_CODE_ERROR;
    }
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    // close_fd tolerates the -1 ends left by a failed pipe, so one cleanup path covers every
    // failure.
    if (dispatch == nullptr || ::pipe(wake_fds) != 0 ||
        morvane_message_create_dispatch(dispatch) != MORVANE_CODE_SUCCESS) {
        std::free(dispatch);
        close_fd(wake_fds[0]);
        close_fd(wake_fds[1]);
        MORVANE_REPORT_ERROR("The PIPEVC driver could not start.");
        return MORVANE_CODE_ERROR;
    }
    read_fd = next_read_fd;
    write_fd = next_write_fd;
    peer = next_peer;
    next_read_fd = next_write_fd = -1;
    next_peer = -1;
    // Fixes the pong number before the read thread can need it.
    pong_number();
    dispatch->read_func = read_channel;
    dispatch->write_func = write_channel;
    dispatch->unhandled_func = handle_other_message;
    // Set before the read thread starts, so handle_other_message never sees a null dispatch.
    reading.store(dispatch);
    guard.start(dispatch);
    morvane_remote_start_notices(dispatch);
    morvane_message_create_dispatch_read_thread(dispatch);
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code driver_destroy(morvane_device_driver *table) {
    MORVANE_FUNCTION_SCOPE();
    remote::close_driver_devices(table);
    // Calls still under way fail now and leave.
    morvane_serial_dispatch *dispatch = guard.stop();
    if (dispatch == nullptr)
        return MORVANE_CODE_SUCCESS;
    const uint8_t wake = 1;
    // If the wake byte cannot be written, shutting the socket down also ends the blocked read.
    if (::write(wake_fds[1], &wake, 1) != 1)
        ::shutdown(read_fd, SHUT_RDWR);
    morvane_message_destroy_dispatch(dispatch);
    morvane_remote_stop_notices(dispatch);
    // Cleared only after the dispatch is destroyed, keeping it set until the read thread has been
    // joined.
    reading.store(nullptr);
    // use_peer_process uses one socket for both directions, so it is closed only once.
    if (write_fd != read_fd)
        close_fd(write_fd);
    close_fd(read_fd);
    write_fd = -1;
    close_fd(wake_fds[0]);
    close_fd(wake_fds[1]);
    if (peer > 0)
        wait_for_peer(peer);
    peer = -1;
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code list_devices(morvane_device_driver *table, morvane_device **devices) {
    MORVANE_FUNCTION_SCOPE();
    return remote::guarded_list(guard, table, devices);
}

template <remote::DeviceOperation Operation>
morvane_error_code on_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    return remote::guarded_device(guard, Operation, device);
}

template <remote::ReportOperation Operation>
morvane_error_code on_report(morvane_device *device, uint8_t *buffer, size_t length) {
    MORVANE_FUNCTION_SCOPE();
    return remote::guarded_report(guard, Operation, device, buffer, length);
}

const char *driver_name() {
    return "PIPEVC";
}
uint8_t no_thread() {
    return 0;
}
void nothing() {}

// Positional initializer: entries must stay in morvane_device_driver's field order.
morvane_device_driver table = {
    driver_init,
    driver_destroy,
    on_device<morvane_remote_open_device>,
    on_device<morvane_remote_close_device>,
    list_devices,
    on_device<morvane_remote_device_read>,
    on_report<morvane_remote_hid_set_output_report>,
    on_report<morvane_remote_hid_set_feature_report>,
    on_report<morvane_remote_hid_get_feature_report>,
    driver_name,
    no_thread,
    nothing,
    0,
    nothing,
    nullptr,
    morvane_real_free_device,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

morvane_device_driver *driver() {
    return &table;
}

// Fds already staged are overwritten without being closed.
void use_channel(int read, int write) {
    next_read_fd = read;
    next_write_fd = write;
}

pid_t use_peer_process(const char *const argv[]) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    // The child keeps only its socket end, as stdin and stdout; SOCK_CLOEXEC closes the originals
    // at exec. A failed exec exits with 127.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], 0);
        ::dup2(ends[1], 1);
        ::execv(argv[0], const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return -1;
    }
    use_channel(ends[0], ends[0]);
    next_peer = pid;
    return pid;
}

morvane_error_code connect() {
    morvane_add_device_driver(&table);
    const morvane_error_code result = table.driver_init();
    // The driver is registered even when init fails, but it is marked inactive then.
    morvane_remote_driver_set_active(&table, result == MORVANE_CODE_SUCCESS ? 1 : 0);
    return result;
}

time_t stretched_seconds() {
    static const auto start = std::chrono::steady_clock::now();
    const auto real =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // Time since the first call, divided by the slowdown factor; for example, 10 real seconds at a
    // factor of 2 gives 5.
    return static_cast<time_t>(real.count() / morvane::testing::slowdown());
}

morvane_serial_dispatch *dispatch() {
    return guard.current();
}

int last_peer_status() {
    return peer_status.load();
}

void set_channel_tap(ChannelTap tap) {
    channel_tap.store(tap);
}

}  // namespace morvane::pipevc
