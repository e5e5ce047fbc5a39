// The skeleton of the remote-session drivers ("CITRIXVC", "MSRDP"). Each
// driver configures its channel (how it is opened, read and written), its
// start and stop, its threads and session events; the skeleton holds what
// they share: the dispatch over the channel, the slot calls that go through
// the dispatch guard, and the operation table.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/log.h"
#include "drivers/local_driver.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-remote-client.h"
#include "morvane/morvane-serial.h"
#include "remote/channel_session.h"

namespace morvane::windows::session {

// The channel and the dispatch of one session driver.
struct Session {
    std::atomic<void *> channel{nullptr};
    std::mutex write_mutex;  // one whole message at a time; taking the channel waits for it
    remote::DispatchGuard guard;
    std::atomic<morvane_serial_dispatch *> reading{nullptr};
};

// The Citrix driver's name: the Remote Desktop driver stays off while the
// registered driver of this name is active.
inline constexpr const char *kCitrixDriverName = "CITRIXVC";

// Whether the registered driver named `name` is active; false when no such
// driver is registered.
bool driver_active(const char *name);

// A dispatch ready to start, or null when memory runs out (nothing reported).
morvane_serial_dispatch *make_dispatch();

// The driver's channel functions, which the dispatch calls.
struct ChannelFunctions {
    morvane_serial_read_func read;
    morvane_serial_write_func write;
    void (*other_message)(morvane_messages *message);
};

// Starts `dispatch` (from make_dispatch) on the channel the driver has
// stored in `session`: its reads and writes, the notices and its read
// thread.
void start_dispatch(Session &session, morvane_serial_dispatch *dispatch,
                    const ChannelFunctions &functions);

// Stops and destroys the running dispatch, if any; requests under way fail.
void stop_dispatch(Session &session);

// Takes the channel from the session under the write lock, so no write is
// under way with it and later writes fail; null when there was none.
void *take_channel(Session &session);

// A driver name joined with a suffix at compile time: the slot calls log
// under the names of the driver's own functions ("morvane_citrix_open_device").
template <size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&name)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};

template <Name Prefix, Name Suffix>
inline constexpr auto kJoinedName = [] {
    std::array<char, sizeof Prefix.text + sizeof Suffix.text - 1> joined{};
    size_t at = 0;
    for (size_t i = 0; i + 1 < sizeof Prefix.text; ++i) joined[at++] = Prefix.text[i];
    for (char c : Suffix.text) joined[at++] = c;
    return joined;
}();

// The slots of driver D, a type with
//   static Session &session();               its session
//   static morvane_device_driver &table();   its operation table
//   static constexpr Name kPrefix;           "morvane_<driver>"
// Every slot call goes through the guard: without a dispatch it fails
// and sends nothing.
template <typename D>
morvane_error_code list_slot(morvane_device_driver *, morvane_device **devices) {
    const log::FunctionScope scope(kJoinedName<D::kPrefix, "_list_devices">.data(), __FILE__,
                                   __LINE__);
    // The devices listed belong to this driver's table, whatever table the
    // caller passed.
    return remote::guarded_list(D::session().guard, &D::table(), devices);
}

template <typename D, remote::DeviceOperation Operation, Name Suffix>
morvane_error_code device_slot(morvane_device *device) {
    const log::FunctionScope scope(kJoinedName<D::kPrefix, Suffix>.data(), __FILE__, __LINE__);
    return remote::guarded_device(D::session().guard, Operation, device);
}

template <typename D, remote::ReportOperation Operation, Name Suffix>
morvane_error_code report_slot(morvane_device *device, uint8_t *buffer, size_t length) {
    const log::FunctionScope scope(kJoinedName<D::kPrefix, Suffix>.data(), __FILE__, __LINE__);
    return remote::guarded_report(D::session().guard, Operation, device, buffer, length);
}

// What a session driver does itself, outside the slots the skeleton fills.
struct OwnEntries {
    morvane_driver_init_func driver_init;
    morvane_driver_destroy_func driver_destroy;
    morvane_get_driver_name_func get_name;
    morvane_driver_thread_func thread_running;
    morvane_driver_thread_wait_func wait_thread;
    morvane_driver_shutdown_func shutdown;
};

// The operation table of driver D; records are freed as the local
// driver frees its own.
template <typename D>
constexpr morvane_device_driver driver_table(const OwnEntries &own) {
    return {
        .driver_init = own.driver_init,
        .driver_destroy = own.driver_destroy,
        .open_device = device_slot<D, morvane_remote_open_device, "_open_device">,
        .close_device = device_slot<D, morvane_remote_close_device, "_close_device">,
        .list_devices = list_slot<D>,
        .device_read = device_slot<D, morvane_remote_device_read, "_device_read">,
        .set_output_report =
            report_slot<D, morvane_remote_hid_set_output_report, "_hid_set_output_report">,
        .set_feature_report =
            report_slot<D, morvane_remote_hid_set_feature_report, "_hid_set_feature_report">,
        .get_feature_report =
            report_slot<D, morvane_remote_hid_get_feature_report, "_hid_get_feature_report">,
        .get_name = own.get_name,
        .thread_running = own.thread_running,
        .wait_thread = own.wait_thread,
        .initialized = 0,
        .shutdown = own.shutdown,
        .get_hotplug_callbacks = nullptr,
        .free_device = morvane_real_free_device,
        .report_error = nullptr,
        .debug = nullptr,
        .input_report = nullptr,
    };
}

// The pong number of driver D, taken on first use and kept.
template <typename D>
uint32_t pong_number() {
    static const uint32_t number = morvane_remote_new_pong_number();
    return number;
}

// The dispatch's handler of messages that answer no request (pings,
// notices), for driver D.
template <typename D>
void other_message(morvane_messages *message) {
    morvane_remote_handle_other_message(D::session().reading.load(), message, pong_number<D>());
}

}  // namespace morvane::windows::session
