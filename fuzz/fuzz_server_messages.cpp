// libFuzzer target: arbitrary bytes from a client into the pad server's
// message handling, in process. The server's state sits over the library
// with one simulated pad ("SIM"), its write function discards, and its
// read pump runs; each input is decoded message by message and handed to
// the server's handler, then everything the input opened or queued is
// dropped, so inputs do not depend on each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/sleep_hook.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-serial.h"
#include "sim/sim_driver.h"
#include "standalone/server.h"

namespace {

morvane_error_code discard(const uint8_t *, uint32_t) {
    return MORVANE_CODE_SUCCESS;
}

// The pad's start-up polls do not wait.
void no_pause(unsigned) {}

// A clock that never moves: no input is a silence.
uint32_t still_tick() {
    return 1000;
}

void start_server() {
    morvane_init();
    morvane_add_device_driver(morvane::sim::driver());
    morvane::sim::driver()->initialized = morvane::sim::driver()->driver_init() != 0 ? 1 : 0;
    morvane::sim::attach(morvane::sim::Profile::default_pad());
    morvane::set_sleep_hook(no_pause);
    morvane::standalone::set_tick_source_for_testing(still_tick);
    morvane_remote_server *state = morvane::standalone::create_state();
    state->remoteDispatch->write_func = discard;
    morvane_register_hotplug_callback(morvane_remote_hotplug_callback);
    morvane::standalone::start_pump_thread();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = (start_server(), true);
    (void)started;
    auto *decoder =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    if (decoder == nullptr || morvane_message_create_dispatch(decoder) != MORVANE_CODE_SUCCESS) {
        std::free(decoder);
        return 0;
    }
    if (size > MORVANE_DISPATCH_BUFFER_SIZE)
        size = MORVANE_DISPATCH_BUFFER_SIZE;
    morvane_message_write_to_dispatch(decoder, data, static_cast<uint32_t>(size));
    // Nothing more will come: a decoder that wants more bytes gives up.
    decoder->read_thread_closing = 1;
    morvane_messages *message = nullptr;
    while (morvane_serial_get_message(decoder, &message) == MORVANE_CODE_SUCCESS)
        morvane_handle_message(message);
    morvane_message_destroy_dispatch(decoder);
    morvane_timeout_cleanup();
    return 0;
}
