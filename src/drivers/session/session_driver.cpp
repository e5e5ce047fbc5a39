/*
 * Holds the shared steps of the session drivers: checking whether another registered driver is
 * active, allocating a dispatch, starting it on the stored channel, stopping it, and taking the
 * channel away from writers. A driver makes a dispatch, stores its channel, then calls
 * start_dispatch. At stop it calls stop_dispatch before take_channel; reading holds the dispatch
 * from its start until stop_dispatch clears it.
 */
#include "drivers/session/session_driver.h"

#include <cstdlib>
#include <cstring>

namespace morvane::windows::session {

bool driver_active(const char *name) {
    morvane_list *drivers = morvane_get_drivers();
    for (morvane_list_item *item = drivers != nullptr ? drivers->first : nullptr; item != nullptr;
         item = item->next) {
        auto *driver = static_cast<morvane_device_driver *>(item->ptr);
        // The first driver with this name decides; a matching name whose driver is inactive
        // returns false without looking further.
        if (std::strcmp(driver->get_name(), name) == 0)
            return morvane_remote_driver_active(driver) != 0;
    }
    return false;
}

morvane_serial_dispatch *make_dispatch() {
    // calloc zeroes the struct before morvane_message_create_dispatch. If that call fails, the
    // memory is freed and null returned, with nothing reported.
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    if (dispatch != nullptr && morvane_message_create_dispatch(dispatch) != MORVANE_CODE_SUCCESS) {
        std::free(dispatch);
        return nullptr;
    }
    return dispatch;
}

void start_dispatch(Session &session, morvane_serial_dispatch *dispatch,
                    const ChannelFunctions &functions) {
    dispatch->read_func = functions.read;
    dispatch->write_func = functions.write;
    dispatch->unhandled_func = functions.other_message;
    // Stored before the guard and read thread start, so other_message finds the dispatch from the
    // first message on.
    session.reading.store(dispatch);
    session.guard.start(dispatch);
    morvane_remote_start_notices(dispatch);
    morvane_message_create_dispatch_read_thread(dispatch);
}

void stop_dispatch(Session &session) {
    if (morvane_serial_dispatch *dispatch = session.guard.stop()) {
        morvane_message_destroy_dispatch(dispatch);
        morvane_remote_stop_notices(dispatch);
    }
    // Cleared even when no dispatch was running.
    session.reading.store(nullptr);
}

void *take_channel(Session &session) {
    std::lock_guard lock(session.write_mutex);
    return session.channel.exchange(nullptr);
}

}  // namespace morvane::windows::session
