// What the server sends on its own: ping, attach and detach notices and its
// version; the client's version message; the pong number; the active flag.
#include <cstdlib>
#include <mutex>
#include <random>

#include "base/log.h"
#include "morvane/morvane-driver.h"
#include "remote/remote_client_internal.h"

namespace morvane::remote {

// Set only from the server's version message below and read by the device read to choose between
// the bulk and the single-report request. It starts at 0, so reads use the single-report request
// until a version message with supports_bulk set arrives.
std::atomic<uint8_t> morvane_remote_supports_bulk{0};
// A once-only latch. exchange(1) returns the old value, so only the first caller to see 0 sends
// the client's version message, even when several pings race.
std::atomic<uint8_t> morvane_remote_version_sent{0};

// Defined with the notice workers. When it returns false, the caller still owns the notice and
// must free it.
bool queue_notice(morvane_serial_dispatch *dispatch, morvane_remote_hotplug_notice *notice);

namespace {

// The pong carries the caller's pong_number, not the ping's sequence number. A ping with seq_num 0
// gets its pong but never triggers the version message.
void answer_ping(morvane_serial_dispatch *dispatch, const morvane_messages &ping,
                 uint32_t pong_number) {
    morvane_messages pong{};
    pong.common.message_id = MORVANE_MESSAGE_PONG;
    pong.common.seq_num = pong_number;
    morvane_serial_send_message(dispatch, &pong);
    if (ping.common.seq_num != 0 && morvane_remote_version_sent.exchange(1) == 0)
        morvane_remote_send_version_message(dispatch);
}

void queue_hotplug(morvane_serial_dispatch *dispatch, morvane_hotplug_type type, uint32_t path_len,
                   const char *path) {
    // calloc zeroes the notice, so path stays null until copy_text succeeds.
    auto *notice = static_cast<morvane_remote_hotplug_notice *>(
        std::calloc(1, sizeof(morvane_remote_hotplug_notice)));
    if (notice != nullptr)
        notice->path = copy_text(path, path_len);
    // One test covers both failures. When calloc failed, notice is null and free(nullptr) does
    // nothing.
    if (notice == nullptr || notice->path == nullptr) {
        std::free(notice);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Out of memory; a hot-plug notice is lost.");
        return;
    }
    notice->type = type;
    // On success the worker owns the notice and frees it after delivery. On failure both
    // allocations are freed here.
    if (!queue_notice(dispatch, notice)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "No notice worker for this channel; a hot-plug notice is lost.");
        std::free(notice->path);
        std::free(notice);
    }
}

}  // namespace
}  // namespace morvane::remote

extern "C" {

// Takes ownership of a non-null message and frees it on every branch, including types that are
// ignored.
void morvane_remote_handle_other_message(morvane_serial_dispatch *dispatch,
                                         morvane_messages *message, uint32_t pong_number) {
    MORVANE_FUNCTION_SCOPE();
    if (message == nullptr)
        return;
    switch (message->common.message_id) {
        case MORVANE_MESSAGE_PING:
            morvane::remote::answer_ping(dispatch, *message, pong_number);
            break;
        case MORVANE_MESSAGE_DEVICE_ATTACH:
            morvane::remote::queue_hotplug(dispatch, MORVANE_HOTPLUG_ATTACHED,
                                           message->device_attach.path_len,
                                           message->device_attach.path);
            break;
        case MORVANE_MESSAGE_DEVICE_DETACH:
            morvane::remote::queue_hotplug(dispatch, MORVANE_HOTPLUG_DETACHED,
                                           message->device_detach.path_len,
                                           message->device_detach.path);
            break;
        case MORVANE_MESSAGE_VERSION_INFO:
            // Each version message overwrites the flag, so a later one with supports_bulk 0 turns
            // bulk reads back off.
            morvane::remote::morvane_remote_supports_bulk.store(message->version.supports_bulk);
            break;
        default:
            // Late replies and anything else the client has no use for.
            break;
    }
    morvane_free_message(message);
}

void morvane_remote_send_version_message(morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    auto *message = static_cast<morvane_messages *>(std::calloc(1, sizeof(morvane_messages)));
    if (message == nullptr)
        return;
    // The header's sequence number is 0. The message is freed after the send whether or not the
    // send succeeded.
    message->version = {
        {MORVANE_MESSAGE_VERSION_INFO, 0},       4,
        MORVANE_REMOTE_PROTOCOL_VERSION_MAJOR,   MORVANE_REMOTE_PROTOCOL_VERSION_MINOR,
        MORVANE_REMOTE_PROTOCOL_VERSION_RELEASE, MORVANE_REMOTE_SUPPORTS_BULK};
    if (morvane_serial_send_message(dispatch, message) != MORVANE_CODE_SUCCESS)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send message (seq: %u): %s",
                    message->common.seq_num, morvane_get_last_error_internal());
    morvane_free_message(message);
}

// The function-local statics are initialised once, on the first call, and C++ makes that
// initialisation thread-safe. The mutex is still needed because each generator() call advances
// shared state.
uint32_t morvane_remote_new_pong_number(void) {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return static_cast<uint32_t>(generator());
}

// Only a pointer found in the library's driver list is read. A null, unlisted or unknown driver
// reads as 0. atomic_ref lets this load race with set_active's store without a data race.
uint8_t morvane_remote_driver_active(morvane_device_driver *driver) {
    MORVANE_FUNCTION_SCOPE();
    morvane_list *drivers = morvane_get_drivers();
    if (driver == nullptr || drivers == nullptr || morvane_list_find(drivers, driver) == nullptr)
        return 0;
    return std::atomic_ref<uint8_t>(driver->initialized).load();
}

// An unlisted driver is ignored silently, so no flag outside the driver list is written.
void morvane_remote_driver_set_active(morvane_device_driver *driver, uint8_t value) {
    MORVANE_FUNCTION_SCOPE();
    morvane_list *drivers = morvane_get_drivers();
    if (driver == nullptr || drivers == nullptr || morvane_list_find(drivers, driver) == nullptr)
        return;
    std::atomic_ref<uint8_t>(driver->initialized).store(value);
}

}  // extern "C"
