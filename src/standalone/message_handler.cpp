// The dispatch's handler of every message the client sends, with the
// liveness rule, and the replies to PING, PONG and VERSION_INFO.
#include "standalone/server.h"
#include "standalone/server_log.h"

using namespace morvane::standalone;

extern "C" {

// Every message, not only a PING, counts as a sign of life. A message that arrives after the
// timeout first closes everything the session had open, and only then is handled. A null message
// returns at once and frees nothing.
void morvane_handle_message(morvane_messages *message) {
    if (message == nullptr)
        return;
    morvane_remote_server *s = morvane_remote_state();
    const uint32_t now = tick_now();
    MORVANE_FUNCTION_SCOPE();

    // A zero tick (at the start, or after a timeout) or no open device restarts the clock at now,
    // so the gap is 0. Silence while nothing is open never times out.
    if (s->lastPingTick == 0 || open_device_count() == 0)
        s->lastPingTick = now;
    // Unsigned subtraction wraps, so a tick that rolled over between messages still gives the true
    // gap: last 0xFFFFFFF0 and now 0x10 give 0x20.
    const uint32_t gap = now - s->lastPingTick;
    if (gap > MORVANE_REMOTE_PING_TIMEOUT_MS) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Timeout occurred, last ping at %u, currently %u, max %u, duration %u",
                    s->lastPingTick, now, static_cast<unsigned>(MORVANE_REMOTE_PING_TIMEOUT_MS),
                    gap);
        morvane_timeout_cleanup();
        // Clearing both fields lets the next message restart the clock, and lets the next PONG fix
        // a new expected sequence number.
        s->lastPingTick = 0;
        s->expectedPongSeq = 0;
    }

    // Unknown ids fall to the default case: they are ignored, yet they still refreshed liveness
    // above and are freed below.
    switch (message->common.message_id) {
        case MORVANE_MESSAGE_DEVICEENUM_REQUEST:
            morvane_handle_deviceenum_message(message);
            break;
        case MORVANE_MESSAGE_OPEN_REQUEST:
            morvane_handle_open_message(message);
            break;
        case MORVANE_MESSAGE_CLOSE_REQUEST:
            morvane_handle_close_message(message);
            break;
        case MORVANE_MESSAGE_READ_REQUEST:
            morvane_handle_read_message(message);
            break;
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST:
            morvane_handle_set_output(message);
            break;
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST:
            morvane_handle_set_feature(message);
            break;
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST:
            morvane_handle_get_feature(message);
            break;
        case MORVANE_MESSAGE_PING:
            morvane_handle_ping(message);
            break;
        case MORVANE_MESSAGE_PONG:
            morvane_handle_pong(message);
            break;
        case MORVANE_MESSAGE_READ_BULK_REQUEST:
            morvane_handle_read_bulk_message(message);
            break;
        case MORVANE_MESSAGE_VERSION_INFO:
            morvane_handle_version_info(message);
            break;
        default:
            break;
    }

    // Taken after the handler: time a handler spends (an open waiting out a
    // pad's start-up) is not silence of the client.
    s->lastPingTick = tick_now();
    // The message is freed here once its handler returns, so no handler may keep a pointer to it.
    morvane_free_message(message);
}

void morvane_handle_ping(morvane_messages *) {
    MORVANE_FUNCTION_SCOPE();
    // The PONG carries sequence 0; if no message can be made, nothing is sent.
    if (morvane_messages *pong = new_message(MORVANE_MESSAGE_PONG, 0))
        send_reply(pong);
}

void morvane_handle_pong(morvane_messages *message) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    const uint32_t now = tick_now();
    const uint32_t seq = message->common.seq_num;
    // Only the first PONG after a start or a timeout sets the expected number. It is never
    // advanced here, so each later PONG with a different sequence number logs a warning.
    if (s->expectedPongSeq == 0)
        s->expectedPongSeq = seq;
    if (seq == s->expectedPongSeq)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Pingpong last time successfully set to %u.", now);
    else
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Was expecting pingpong seq of %u but got %u instead.", s->expectedPongSeq,
                    seq);
}

void morvane_handle_version_info(morvane_messages *) {
    MORVANE_FUNCTION_SCOPE();
    morvane_messages *reply = new_message(MORVANE_MESSAGE_VERSION_INFO, 0);
    if (reply == nullptr)
        return;
    reply->version.total_len = 4;
    reply->version.version_major = MORVANE_REMOTE_VERSION_MAJOR;
    reply->version.version_minor = MORVANE_REMOTE_VERSION_MINOR;
    reply->version.version_release = MORVANE_REMOTE_VERSION_RELEASE;
    reply->version.supports_bulk = MORVANE_REMOTE_SUPPORTS_BULK;
    send_reply(reply, true);
}

void morvane_timeout_cleanup(void) {
    MORVANE_FUNCTION_SCOPE();
    morvane_remote_server *s = morvane_remote_state();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Pingpong timeout occurred, closing open devices.");
    // The lock is held across the whole loop. The list's first item is taken again on each turn
    // because the previous one was removed.
    morvane_mutex_lock(&s->openDevicesMutex);
    while (morvane_list_item *item = s->openDevices->first) {
        auto *device = static_cast<morvane_device *>(item->ptr);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Closing device: %s", device->path);
        // Stopping is set before the close, so the read thread's failing read queues no error for
        // the client.
        set_stopping(device);
        if (morvane_close_device(device) != MORVANE_CODE_SUCCESS)
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to close device: %s",
                        morvane_get_last_error());
        // The join comes after the close and before the free, so the read thread no longer touches
        // the device when it is freed.
        join_read_thread(device);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO, "Freeing device because of timeout: %s",
                    device->path);
        morvane_list_remove(s->openDevices, item);
        free_open_device(device);
    }
    morvane_mutex_unlock(&s->openDevicesMutex);
    // Runs after the unlock; it empties the input queue and answers every pending read with a
    // timeout failure.
    drop_all_input();
}

}  // extern "C"
