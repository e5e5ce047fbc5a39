// The server's process-wide state and its start.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "standalone/platform.h"
#include "standalone/server.h"
#include "standalone/server_log.h"
#include "standalone/thread_entry.h"

namespace morvane::standalone {
namespace {

// The published server state: create_state stores it only after every list, mutex and the event
// are set up, so a thread that loads a non-null pointer through morvane_remote_state finds them
// ready.
std::atomic<morvane_remote_server *> state{nullptr};
// Test hooks, each null until a test sets one; a null hook sends the call to the platform or to
// calloc. They are atomic, so a hook may be swapped while the pump and ping threads run.
std::atomic<TickSource> tick_source{nullptr};
std::atomic<PingPause> ping_pause{nullptr};
std::atomic<Allocate> allocation{nullptr};

// Sleeps on pumpEvent, then runs one pump pass per wake; the state is loaded through
// morvane_remote_state without a null check, so it must exist before this thread starts.
[[noreturn]] void pump_thread_body(void *) {
    for (;;) {
        morvane_remote_server *s = morvane_remote_state();
        morvane_event_wait(&s->pumpEvent);
        pump_pass();
    }
}

// Every 2500 ms sends a ping with sequence number 1 and no log line; if the message cannot be
// allocated, that round sends nothing and takes no send turn.
[[noreturn]] void ping_thread_body(void *) {
    for (;;) {
        if (PingPause pause = ping_pause.load())
            pause(MORVANE_REMOTE_PING_INTERVAL_MS);
        else
            platform::sleep_ms(MORVANE_REMOTE_PING_INTERVAL_MS);
        morvane_messages *ping = new_message(MORVANE_MESSAGE_PING, 1);
        if (ping != nullptr)
            send_quiet(ping, QuietSend::Ping);
    }
}

}  // namespace

morvane_remote_server *create_state() {
    if (morvane_remote_server *existing = state.load())
        return existing;
    auto *s = static_cast<morvane_remote_server *>(std::calloc(1, sizeof(morvane_remote_server)));
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    // Either allocation failing ends the process at once with code 1.
    if (s == nullptr || dispatch == nullptr)
        platform::fast_exit(1);
    morvane_message_create_dispatch(dispatch);
    // Messages the dispatch has no handler of its own for go to morvane_handle_message.
    dispatch->unhandled_func = morvane_handle_message;
    s->remoteDispatch = dispatch;
    s->openDevices = morvane_create_list();
    s->deviceAliases = morvane_create_list();
    s->inputQueue = morvane_create_list();
    s->readHandleMessages = morvane_create_list();
    morvane_mutex_init(&s->queueMutex);
    morvane_mutex_init(&s->readHandleMutex);
    morvane_event_init(&s->pumpEvent);
    morvane_mutex_init(&s->enumerationMutex);
    morvane_mutex_init(&s->openDevicesMutex);
    morvane_mutex_init(&s->deviceAliasesMutex);
    s->aliasCounter = 1;
    state.store(s);
    return s;
}

void start_pump_thread() {
    morvane_thread_init(&morvane_remote_state()->pumpThread, thread_entry<pump_thread_body>,
                        nullptr);
}

void start_ping_thread() {
    morvane_thread_init(&morvane_remote_state()->pingThread, thread_entry<ping_thread_body>,
                        nullptr);
}

void set_tick_source_for_testing(TickSource source) {
    tick_source.store(source);
}

void set_ping_pause_for_testing(PingPause pause) {
    ping_pause.store(pause);
}

uint32_t tick_now() {
    TickSource source = tick_source.load();
    return source != nullptr ? source() : platform::tick_ms();
}

void *allocate_zeroed(size_t count, size_t size) {
    Allocate allocate = allocation.load();
    return allocate != nullptr ? allocate(count, size) : std::calloc(count, size);
}

void set_allocation_for_testing(Allocate allocate) {
    allocation.store(allocate);
}

// Null when the allocation fails, so callers must check before filling it in; every field other
// than the type and sequence number stays zero.
morvane_messages *new_message(morvane_serial_message_types type, uint32_t seq) {
    auto *message = static_cast<morvane_messages *>(allocate_zeroed(1, sizeof(morvane_messages)));
    if (message != nullptr) {
        message->common.message_id = type;
        message->common.seq_num = seq;
    }
    return message;
}

// Copies exactly `length` bytes and adds a terminator, so a longer text is cut: "abcdef" with
// length 3 gives "abc". Returns null when malloc fails; the caller owns and frees the copy.
char *copy_text(const char *text, uint32_t length) {
    if (text == nullptr)
        text = "";
    auto *copy = static_cast<char *>(std::malloc(length + 1u));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// A null text gives a freshly allocated empty string rather than null.
char *copy_text(const char *text) {
    return copy_text(text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

namespace {

// Passes the turn when the send ends, whichever way.
struct Turn {
    // Blocks until this turn is served; the destructor passes the turn on however the scope is
    // left, so later senders are not stuck behind it.
    explicit Turn(SendTurn turn) { wait_for_turn(turn); }
    ~Turn() { end_turn(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
};

// Sends the message in its turn; true when it went out.
bool send_in_turn(morvane_messages *message, SendTurn turn) {
    // The turn is held across the whole channel send, so messages sent in turns go out whole and
    // in turn order.
    Turn mine(turn);
    return morvane_serial_send_message(morvane_remote_state()->remoteDispatch, message) ==
           MORVANE_CODE_SUCCESS;
}

}  // namespace

void send_reply(morvane_messages *message, bool seq_failure, SendTurn turn) {
    // A null reply still waits for and passes its turn; skipping it would leave every later turn
    // waiting forever.
    if (message == nullptr) {
        Turn passed(turn);
        return;
    }
    // Cut to size before the text form is built, so the log shows what is actually sent.
    fit_to_message_size(message);
    // The text form is built in an 8192-byte heap buffer; if malloc fails only the log line is
    // lost and the message still goes.
    char *text = static_cast<char *>(std::malloc(MORVANE_REMOTE_PRINT_BUFFER_SIZE));
    if (text != nullptr) {
        morvane_serial_print_message(message, text);
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_FINE, "Sending: %s", text);
        std::free(text);
    }
    const uint32_t seq = message->common.seq_num;
    if (!send_in_turn(message, turn)) {
        if (seq_failure)
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send message (seq: %u): %s", seq,
                        morvane_get_last_error());
        else
            MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send message: %s",
                        morvane_get_last_error());
    }
    // Freed whether or not it went out.
    morvane_free_message(message);
}

void send_quiet(morvane_messages *message, QuietSend kind, SendTurn turn) {
    // As in send_reply, a null message still passes its turn.
    if (message == nullptr) {
        Turn passed(turn);
        return;
    }
    fit_to_message_size(message);
    if (!send_in_turn(message, turn)) {
        const char *error = morvane_get_last_error();
        switch (kind) {
            case QuietSend::Ping:
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send ping: %s", error);
                break;
            case QuietSend::Notice:
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send hotplug message: %s",
                            error);
                break;
            case QuietSend::ReadReply:
                MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Failed to send message: %s", error);
                break;
        }
    }
    morvane_free_message(message);
}

}  // namespace morvane::standalone

extern "C" {

morvane_remote_server *morvane_remote_state(void) {
    return morvane::standalone::state.load();
}

void remote_init(void) {
    using namespace morvane::standalone;
    MORVANE_FUNCTION_SCOPE();
    // The state is created before the two threads start, since both bodies read it through
    // morvane_remote_state without a null check.
    morvane_remote_server *s = create_state();
    morvane_message_create_dispatch_read_thread(s->remoteDispatch);
    morvane_register_hotplug_callback(morvane_remote_hotplug_callback);
    start_pump_thread();
    start_ping_thread();
}

}  // extern "C"
