// The receiving sides; see sides.h.
#include "sides.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "library_pad.h"
#include "morvane/morvane-input.h"
#include "receipts.h"

namespace morvane::bench {

namespace {

// The most bytes one read takes in the hidapi and bare-node loops; each loop thread's buffer has
// this size.
constexpr size_t kReadBuffer = 512;
// How long each poll or hid_read_timeout call waits before giving 0, so a loop rechecks its stop
// flag at least this often and stop() waits about this long at most for the join.
constexpr int kStopPollMs = 100;

// The feeder's sequence number from the raw coordinate report.
uint32_t sequence_of(const uint8_t *bytes, int length) {
    // Report ID 1 with at least six bytes: the sequence is little-endian in bytes 2 to 5, so bytes
    // 2 to 5 of 2A 00 00 00 give 42. Anything else gives UINT32_MAX, which is still passed to
    // note_received.
    if (length < 6 || bytes[0] != 1)
        return UINT32_MAX;
    return uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8 | uint32_t{bytes[4]} << 16 |
           uint32_t{bytes[5]} << 24;
}

// The application's use of a parsed report: its coordinates.
void library_callback(morvane_device *, morvane_input_report *report, uint8_t id, uint8_t *,
                      uint32_t) {
    // Reports with any other ID are dropped unnoted.
    if (id != 1)
        return;
    // x goes in the low half and y is shifted up 16 bits, so x=42, y=1 gives 65578.
    note_received(uint32_t{report->coordinate.x} | uint32_t{report->coordinate.y} << 16);
}

// The pad opened through this library with the callback registered.
bool open_for_input(LibraryPad &pad, const std::string &node) {
    if (!pad.open(node))
        return false;
    // Registered only after a successful open and before any reading starts in start().
    morvane_register_input_callback(pad.device(), library_callback);
    return true;
}

class LibraryReadUntilDone : public Side {
  public:
    const char *name() const override { return "library, read-until-done"; }
    bool start(const std::string &node) override {
        if (!open_for_input(pad_, node))
            return false;
        // Reading is left to the library from here; start() starts no thread of its own.
        morvane_device_read_until_done(pad_.device());
        return true;
    }
    void stop() override {
        morvane_device_read_done(pad_.device());  // closes the device
        // release() follows because the call above has already closed the device.
        pad_.release();
    }

  private:
    LibraryPad pad_;
};

class LibraryReadLoop : public Side {
  public:
    const char *name() const override { return "library, morvane_device_read"; }
    bool start(const std::string &node) override {
        if (!open_for_input(pad_, node))
            return false;
        stopping_ = false;
        // The loop ends when stop() sets stopping_ or when a read fails, as happens once the
        // device is closed.
        thread_ = std::thread([this] {
            while (!stopping_.load() &&
                   morvane_device_read(pad_.device()) == MORVANE_CODE_SUCCESS) {
            }
        });
        return true;
    }
    void stop() override {
        stopping_ = true;
        morvane_close_device(pad_.device());  // wakes the read
        // Joined only after the close, since a read blocked in morvane_device_read would otherwise
        // keep the thread from seeing stopping_.
        thread_.join();
        pad_.release();
    }

  private:
    LibraryPad pad_;
    // Written by stop() and read on the reading thread, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A thread that calls `read_one` until stopped; `read_one` returns the
// bytes read into the buffer, 0 on a time-out, or -1 on failure.
template <typename ReadOne>
std::thread reading_thread(std::atomic<bool> &stopping, ReadOne read_one) {
    // `stopping` is captured by reference, so each Side keeps its flag alive and joins the thread
    // in stop(); `read_one` is copied in.
    return std::thread([&stopping, read_one] {
        uint8_t buffer[kReadBuffer];
        while (!stopping.load()) {
            const int got = read_one(buffer);
            // A failed read ends the thread without stopping being set; stop() still joins it.
            if (got < 0)
                break;
            // Zero is a time-out: the loop goes back to recheck the flag.
            if (got > 0)
                note_received(sequence_of(buffer, got));
        }
    });
}

class HidapiReadLoop : public Side {
  public:
    const char *name() const override { return "hidapi, hid_read_timeout"; }
    bool start(const std::string &node) override {
        device_ = hid_open_path(node.c_str());
        if (device_ == nullptr)
            return false;
        stopping_ = false;
        // The lambda holds a copy of the handle, which stop() closes only after the join, so the
        // thread never reads a closed handle.
        thread_ = reading_thread(stopping_, [device = device_](uint8_t *buffer) {
            return hid_read_timeout(device, buffer, kReadBuffer, kStopPollMs);
        });
        return true;
    }
    void stop() override {
        stopping_ = true;
        thread_.join();
        hid_close(device_);
        device_ = nullptr;
    }

  private:
    hid_device *device_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

class BareNodeReadLoop : public Side {
  public:
    const char *name() const override { return "bare node, poll + read"; }
    bool start(const std::string &node) override {
        fd_ = open(node.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        stopping_ = false;
        thread_ = reading_thread(stopping_, [fd = fd_](uint8_t *buffer) {
            pollfd ready{fd, POLLIN, 0};
            // A time-out (0) and a poll failure (negative) both give 0, so only a failed read (-1)
            // ends the loop.
            if (poll(&ready, 1, kStopPollMs) <= 0)
                return 0;
            return static_cast<int>(read(fd, buffer, kReadBuffer));
        });
        return true;
    }
    void stop() override {
        stopping_ = true;
        thread_.join();
        // Closed after the join, in the same order as HidapiReadLoop.
        close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

// Each factory gives a new side that is not yet open; start() comes before stop().
std::unique_ptr<Side> library_read_until_done() {
    return std::make_unique<LibraryReadUntilDone>();
}
std::unique_ptr<Side> library_read_loop() {
    return std::make_unique<LibraryReadLoop>();
}
std::unique_ptr<Side> hidapi_read_loop() {
    return std::make_unique<HidapiReadLoop>();
}
std::unique_ptr<Side> bare_node_read_loop() {
    return std::make_unique<BareNodeReadLoop>();
}

}  // namespace morvane::bench
