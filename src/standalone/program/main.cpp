// tandrel-remote-standalone: the remote pad server. It takes no arguments;
// the virtual-channel host joins its standard input and output to the
// channel of a remote session.
#include "morvane/morvane-debug.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-trace.h"
#include "remote/dispatch_access.h"
#include "standalone/channel_loop.h"
#include "standalone/platform.h"
#include "standalone/server.h"
#include "standalone/server_log.h"

int main() {
    using namespace morvane::standalone;
    morvane_debug_init("remote");
    morvane_init();
    morvane_remote_server *state = create_state();
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "==> Entering Function");
    morvane_debug_write_trace_header();
    // The channel is ready and the write function in place (and traced)
    // before any thread of the server can send.
    platform::setup_channel();
    state->remoteDispatch->write_func = morvane_vc_write;
    morvane_debug_trace_wrap_dispatch(state->remoteDispatch);
    remote_init();

    const ChannelEnd end = run_channel_loop(state->remoteDispatch);
    if (end == ChannelEnd::ReadFailed)
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING,
                    "Reading from parent process failed, aborting execution.");
    else
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Writing to dispatch failed, aborting execution.");
    // A stream that could not be followed has stopped the dispatch's read
    // thread (whichever way the channel then ended); it ends after the
    // message in hand and is joined, not left behind.
    if (morvane::remote::reader_closing(state->remoteDispatch))
        morvane_thread_join(&state->remoteDispatch->read_thread);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "<== Leaving Function");
    // Other threads still run: end without static destructors.
    platform::fast_exit(0);
}
