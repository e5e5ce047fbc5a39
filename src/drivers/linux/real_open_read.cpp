// Open, one-poll read, close and free of a hidraw pad.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "device/device_open_flag.h"
#include "device/device_record.h"
#include "device/driver_input.h"
#include "drivers/linux/node_session.h"
#include "drivers/linux/real_driver.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"

namespace {

constexpr size_t kReadBufferSize = 512;

std::atomic<int> read_wait{1000};

// `interrupted` is set by notify_close on another thread.
uint8_t load_flag(uint8_t &flag) {
    return std::atomic_ref<uint8_t>(flag).load();
}

enum class Wait { Readable, Nothing, Woken };

Wait wait_for_input(const morvane::real::NodeUse &use) {
    pollfd fds[2] = {{use.node_fd(), POLLIN, 0}, {use.wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, morvane::real::read_wait_ms());
    if (ready <= 0)
        return Wait::Nothing;  // time-out, or a signal
    if (fds[1].revents != 0)
        return Wait::Woken;
    // An error or hang-up also counts: the read then tells what happened.
    return fds[0].revents != 0 ? Wait::Readable : Wait::Nothing;
}

}  // namespace

namespace morvane::real {

int read_wait_ms() {
    return read_wait.load();
}

void set_read_wait_ms_for_tests(int milliseconds) {
    read_wait.store(milliseconds < 0 ? 0 : (milliseconds > 1000 ? 1000 : milliseconds));
}

void wake_blocked_read(morvane_device *device) {
    std::atomic_ref<uint8_t>(device->parameters.interrupted).store(1);
    wake_session(device);
}

}  // namespace morvane::real

extern "C" {

morvane_error_code morvane_real_open_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    const int fd = open(device->path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        MORVANE_REPORT_ERROR("Problem opening device (%i): %s\n", error, strerror(error));
        return MORVANE_CODE_ERROR;
    }
    device->parameters.handle = fd;
    if (fill_hid_report_map(device) != MORVANE_CODE_SUCCESS) {
        close(fd);
        device->parameters.handle = -1;
        return MORVANE_CODE_ERROR;
    }
    if (!morvane::real::start_session(device, fd)) {
        const int error = errno;
        close(fd);
        device->parameters.handle = -1;
        MORVANE_REPORT_ERROR("Problem opening device (%i): %s\n", error, strerror(error));
        return MORVANE_CODE_ERROR;
    }
    device->parameters.readUntilDoneThread = 0;
    std::atomic_ref<uint8_t>(device->parameters.interrupted).store(0);
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_close_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    // Waits until no other thread polls or uses the descriptor; a record
    // this driver did not open has no descriptor of ours to close.
    const int fd = morvane::real::end_session(device);
    device->parameters.handle = -1;
    if (fd < 0 || close(fd) != 0) {
        const int error = fd < 0 ? EBADF : errno;
        MORVANE_REPORT_ERROR("Problem closing device (%i): %s\n", error, strerror(error));
        return MORVANE_CODE_ERROR;
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_device_read(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (!morvane::device_is_open(device)) {
        MORVANE_REPORT_ERROR("Device is not open.\n");
        return MORVANE_CODE_ERROR;
    }
    uint8_t buffer[kReadBufferSize] = {};
    ssize_t count = 0;
    int error = 0;
    bool was_read = false;
    {
        morvane::real::NodeUse use(device);
        if (!use) {  // closed by another thread since the test above
            MORVANE_REPORT_ERROR("Device is not open.\n");
            return MORVANE_CODE_ERROR;
        }
        if (wait_for_input(use) == Wait::Readable) {
            count = read(use.node_fd(), buffer, sizeof buffer);
            error = errno;
            was_read = true;
        }
    }  // callbacks run without holding the node, so they may close the device
    if (was_read && count < 0) {
        MORVANE_REPORT_ERROR("Problem reading from the device (%i): %s\n", error, strerror(error));
        morvane_close_device(device);
        return MORVANE_CODE_ERROR;
    }
    if (was_read)
        morvane::hand_input_to_library(device, buffer, static_cast<size_t>(count));
    // Woken by morvane_device_notify_close: when nobody has closed the
    // device yet (an unplug notice), this reader does.
    if (load_flag(device->parameters.interrupted) && morvane::device_is_open(device))
        morvane_close_device(device);
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code morvane_real_free_device(morvane_device *device) {
    MORVANE_FUNCTION_SCOPE();
    if (device == nullptr)
        return MORVANE_CODE_SUCCESS;
    // The library's part first: it ends the record's read thread, which
    // still reads through the node session.
    morvane::release_record(device);
    morvane::free_listed_record(device);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
