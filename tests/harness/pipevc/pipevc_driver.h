// The remote driver "PIPEVC" for tests: shaped like the remote drivers of a
// remote session, but its channel is a byte stream given to it (a socket
// pair or a pipe pair to a peer thread or process). Its slots are thin
// wrappers that pass its dispatch to the client operations.
#pragma once

#include <sys/types.h>

#include <ctime>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-remote-client.h"

namespace morvane::pipevc {

// The static driver table "PIPEVC".
morvane_device_driver *driver();

// The channel the next driver_init uses; the driver owns both descriptors
// from then on (they may be the same) and closes them in driver_destroy.
void use_channel(int read_fd, int write_fd);

// Starts `argv` with its standard input and output on a socket pair and
// makes the other end the next channel. driver_destroy waits for exactly
// this process. The process id, or -1.
pid_t use_peer_process(const char *const argv[]);

// Registers the table (after morvane_init) and starts it the way a session
// connect does: driver_init, then the active flag from its result.
morvane_error_code connect();

// A request clock for a session with a peer process, in whole seconds:
// seconds that pass the runner's slowdown factor times slower than real
// ones, so that a request's time-out stretches as the tests' waits do. For
// remote::set_clock_for_testing.
time_t stretched_seconds();

// The running driver's dispatch, null while it is stopped.
morvane_serial_dispatch *dispatch();

// The wait status of the last peer process driver_destroy waited for, or -1
// when it had to be killed or none was waited for.
int last_peer_status();

// Sees every byte the driver writes to (sent) or reads from the channel,
// on the thread that moves it; set before connect, nullptr to stop.
using ChannelTap = void (*)(bool sent, const uint8_t *bytes, uint32_t length);
void set_channel_tap(ChannelTap tap);

}  // namespace morvane::pipevc
