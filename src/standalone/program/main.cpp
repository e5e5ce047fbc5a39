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
#include "standalone/thread_entry.h"

namespace {

using namespace morvane::standalone;

// Logs why the program ends and ends it with 0. Nothing is closed, joined
// or freed first: the other threads end with the process.
[[noreturn]] void end_program(const char *reason) {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "%s", reason);
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINEST, "<== Leaving Function");
    platform::fast_exit(0);
}

// The dispatch's read thread ends only when the stream can no longer be
// followed; from then on the dispatch refuses every chunk, so the program
// ends at once (after the message in hand) rather than at the peer's next
// write.
void end_with_the_stream(void *dispatch) {
    morvane_thread_join(&static_cast<morvane_serial_dispatch *>(dispatch)->read_thread);
    end_program("Writing to dispatch failed, aborting execution.");
}

}  // namespace

int main() {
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
    morvane_thread stream_end;
    morvane_thread_init(&stream_end, thread_entry<end_with_the_stream>, state->remoteDispatch);

    if (run_channel_loop(state->remoteDispatch) == ChannelEnd::ReadFailed &&
        !morvane::remote::reader_closing(state->remoteDispatch))
        end_program("Reading from parent process failed, aborting execution.");
    // The stream failed: the thread above ends the program.
    morvane_thread_join(&stream_end);
    return 0;
}
