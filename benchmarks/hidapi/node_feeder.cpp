// The feeder of a simulated node; see node_feeder.h.
#include "node_feeder.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/shown_text.h"

namespace morvane::bench {

namespace {

// Passed to F_SETPIPE_SZ as 64 pages of 4096 bytes.
constexpr int kKernelQueue = 64;  // reports a hidraw reader's queue holds
// The last 100 µs before a deadline are spun rather than slept, because a sleep can wake late.
constexpr int64_t kSpinNs = 100'000;

// Sleeps until shortly before `when`, then spins to it.
void wait_until(int64_t when) {
    const int64_t sleep_to = when - kSpinNs;
    // When `when` is less than 100 µs away or already past, no sleep is taken, and the spin below
    // returns at once or soon.
    if (sleep_to > now_ns()) {
        timespec until{static_cast<time_t>(sleep_to / 1'000'000'000),
                       static_cast<long>(sleep_to % 1'000'000'000)};
        // An absolute deadline means a wait that a signal interrupts resumes without lengthening
        // the total wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    while (now_ns() < when) {
    }
}

}  // namespace

NodeFeeder::NodeFeeder(const std::string &node) {
    // The node's FIFO itself, not the emulated device the preload opens.
    const char *root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr) {
        error_ = "UMOCKDEV_DIR is not set: run under simpad-run";
        return;
    }
    // The node path is appended to the root, so "/dev/hidraw0" names the FIFO under UMOCKDEV_DIR.
    const std::string fifo = std::string(root) + node;
    fd_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // F_SETFL adds O_DIRECT, which puts the pipe in packet mode. Any failure closes the descriptor
    // and leaves fd_ at -1, so ready() is false and error_ says why.
    if (fd_ < 0 || fcntl(fd_, F_SETFL, O_WRONLY | O_NONBLOCK | O_DIRECT) != 0 ||
        fcntl(fd_, F_SETPIPE_SZ, kKernelQueue * 4096) < 0) {
        error_ = tools::shown(fifo) + ": " + std::strerror(errno);
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
}

NodeFeeder::~NodeFeeder() {
    if (fd_ >= 0)
        close(fd_);
}

int NodeFeeder::feed(Receipts &receipts, double per_second) {
    int written = 0;
    // Nanoseconds between reports. For example, 1000 a second gives 1e9/1000 = 1,000,000 ns, and 0
    // means back to back.
    const int64_t period = per_second > 0 ? static_cast<int64_t>(1e9 / per_second) : 0;
    // The schedule starts 1 ms ahead, so the first report's deadline has not already passed when
    // pacing begins.
    const int64_t start = now_ns() + 1'000'000;
    for (int i = 0; i < receipts.reports(); ++i) {
        const auto sequence = static_cast<uint32_t>(i);
        // The sequence is stored low byte first in bytes 2 to 5. For example, i = 300 gives 0x2C,
        // 0x01, 0, 0.
        const uint8_t report[6] = {1,
                                   0x11,
                                   static_cast<uint8_t>(sequence),
                                   static_cast<uint8_t>(sequence >> 8),
                                   static_cast<uint8_t>(sequence >> 16),
                                   static_cast<uint8_t>(sequence >> 24)};
        if (period > 0)
            wait_until(start + i * period);
        for (;;) {
            const int64_t when = now_ns();
            // The send time is taken just before the write, so it covers the write itself. A
            // failed write resets it to 0, so a dropped report carries no send time.
            receipts.sent(i, when);
            if (write(fd_, report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
                ++written;
                break;
            }
            receipts.sent(i, 0);
            // Back-to-back reports instead retry at once, busy-waiting until the reader makes
            // room.
            if (period > 0)
                break;  // no room: dropped
        }
    }
    return written;
}

}  // namespace morvane::bench
