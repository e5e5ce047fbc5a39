// The in-process harness; see server_harness.h.
#include "standalone/server_harness.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "standalone/message_queue.h"
#include "support/each_test_reset.h"
#include "support/slowdown.h"

namespace morvane::standalone::testing {

namespace {

// Shared by the server's write hook and the test thread; the heap instance is never deleted, so it
// outlives every test in the process.
struct Capture {
    std::mutex mutex;  // the peer and the sizes
    MessageQueue messages;
    std::vector<uint32_t> sizes;
    morvane_serial_dispatch *peer = nullptr;  // decodes what the server wrote
};

Capture &capture() {
    static auto *instance = new Capture;
    return *instance;
}

struct ChannelGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int waiting = 0;
};

ChannelGate &gate() {
    static auto *instance = new ChannelGate;
    return *instance;
}

// Counts itself as waiting and wakes wait_for_held_send, then blocks for as long as the channel is
// held; the count drops again once it passes.
void pass_gate() {
    ChannelGate &g = gate();
    std::unique_lock lock(g.mutex);
    ++g.waiting;
    g.changed.notify_all();
    g.changed.wait(lock, [&] { return !g.held; });
    --g.waiting;
}

// Each call carries one whole message, so it decodes at once.
morvane_error_code capture_write(const uint8_t *bytes, uint32_t length) {
    // The gate comes before the capture mutex, so a held send does not block sent_sizes or the
    // reset while it waits.
    pass_gate();
    Capture &c = capture();
    std::lock_guard lock(c.mutex);
    c.sizes.push_back(length);
    // The bytes go to a separate decoder, so the test sees what a client would have read off the
    // wire.
    if (morvane_message_write_to_dispatch(c.peer, bytes, length) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    morvane_messages *message = nullptr;
    if (morvane_serial_get_message(c.peer, &message) != MORVANE_CODE_SUCCESS)
        return MORVANE_CODE_ERROR;
    c.messages.push(message);
    return MORVANE_CODE_SUCCESS;
}

// Frees every item of `list` with `free_item`, leaving it empty.
template <typename T>
void empty_list(morvane_list *list, void (*free_item)(T *)) {
    // The head is unlinked before its item is freed, so the loop always reads a live node and
    // stops once the list is empty.
    while (list->first != nullptr) {
        auto *item = static_cast<T *>(list->first->ptr);
        morvane_list_remove(list, list->first);
        free_item(item);
    }
}

void free_alias(morvane_remote_device_alias *alias) {
    std::free(alias->path);
    std::free(alias->alias);
    std::free(alias);
}

// The server's state lives for the process, as in the program: a test
// starts with nothing queued, pending, sent or named, and no pong learned.
void reset_server_state() {
    // The server state may not exist yet, such as before the first install_capture; then only the
    // capture is reset.
    if (morvane_remote_server *s = morvane_remote_state()) {
        wipe_input_queue();
        empty_list(s->readHandleMessages, free_read_handle);
        empty_list(s->deviceAliases, free_alias);
        s->aliasCounter = 1;
        s->lastPingTick = 0;
        s->expectedPongSeq = 0;
    }
    Capture &c = capture();
    c.messages.take_all();
    std::lock_guard lock(c.mutex);
    c.sizes.clear();
    // The old decoder is destroyed and nulled; install_capture allocates a new one for the next
    // test.
    if (c.peer != nullptr) {
        morvane_message_destroy_dispatch(c.peer);
        c.peer = nullptr;
    }
}

// Registers reset_server_state to run before each test.
const morvane::testing::ResetBeforeEachTest reset_server(&reset_server_state);

std::atomic<int> allocations_left{0};

// fetch_sub returns the old value, so with allocations_left set to 2, the first two calls see 2
// and 1 and allocate, and every later call sees 0 or less and gets nullptr.
void *failing_after_some(size_t count, size_t size) {
    return allocations_left.fetch_sub(1) > 0 ? std::calloc(count, size) : nullptr;
}

}  // namespace

void fail_allocations_after(int succeeding) {
    // The budget is stored before the hook goes in, so the first allocation through the hook
    // already counts against it.
    allocations_left = succeeding;
    set_allocation_for_testing(failing_after_some);
}

void install_capture() {
    Capture &c = capture();
    // The decoder struct is zeroed before morvane_message_create_dispatch sets it up.
    c.peer =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    morvane_message_create_dispatch(c.peer);
    // The server writes through capture_write instead of a real channel.
    create_state()->remoteDispatch->write_func = capture_write;
}

MessagePtr next_sent(std::chrono::milliseconds limit) {
    // The false flag keeps PING messages, which next_reply skips.
    return capture().messages.pop(morvane::testing::patience(limit), false);
}

MessagePtr next_reply(std::chrono::milliseconds limit) {
    return capture().messages.pop(morvane::testing::patience(limit), true);
}

std::vector<MessagePtr> take_sent() {
    return capture().messages.take_all();
}

std::vector<uint32_t> sent_sizes() {
    Capture &c = capture();
    std::lock_guard lock(c.mutex);
    return c.sizes;
}

void hold_channel() {
    std::lock_guard lock(gate().mutex);
    gate().held = true;
}

void release_channel() {
    std::lock_guard lock(gate().mutex);
    gate().held = false;
    // Every send waiting in pass_gate is woken; each one checks held again before going on.
    gate().changed.notify_all();
}

void wait_for_held_send() {
    ChannelGate &g = gate();
    std::unique_lock lock(g.mutex);
    // Returns once at least one send is inside pass_gate, whether or not it arrived before this
    // call.
    g.changed.wait(lock, [&] { return g.waiting > 0; });
}

int held_sends() {
    std::lock_guard lock(gate().mutex);
    return gate().waiting;
}

bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is checked before any sleep, so one that already holds returns true at once;
    // it is checked at least once even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

MessagePtr path_request(morvane_serial_message_types type, uint32_t seq, const std::string &path) {
    MessagePtr message = remote::testing::make_message(type, seq);
    // OPEN, CLOSE, READ and the feature requests all begin with the path.
    message->open_request.path = remote::testing::heap_text(path);
    message->open_request.path_len = static_cast<uint32_t>(path.size());
    return message;
}

MessagePtr bulk_read(uint32_t seq, const std::string &path, uint32_t maximum) {
    MessagePtr message = path_request(MORVANE_MESSAGE_READ_BULK_REQUEST, seq, path);
    message->read_bulk_req.maximum_reports = maximum;
    return message;
}

MessagePtr get_feature(uint32_t seq, const std::string &path, uint8_t id, uint32_t length) {
    MessagePtr message = path_request(MORVANE_MESSAGE_GET_FEATURE_REQUEST, seq, path);
    message->get_feature_request.report_id = id;
    message->get_feature_request.report_len = length;
    return message;
}

MessagePtr set_feature(uint32_t seq, const std::string &path, const Bytes &report) {
    MessagePtr message = path_request(MORVANE_MESSAGE_SET_FEATURE_REQUEST, seq, path);
    message->set_feature_request.report = remote::testing::heap_bytes(report);
    message->set_feature_request.report_len = static_cast<uint32_t>(report.size());
    return message;
}

void deliver(MessagePtr request) {
    // release hands ownership to the handler, so the MessagePtr does not free the message as well.
    morvane_handle_message(request.release());
}

std::vector<Bytes> bulk_reports(const morvane_messages &reply) {
    std::vector<Bytes> reports;
    const auto &r = reply.read_bulk_resp;
    for (uint32_t i = 0; i < r.report_count; ++i)
        reports.emplace_back(r.reports[i].report, r.reports[i].report + r.reports[i].report_len);
    return reports;
}

std::string text_of(const uint8_t *bytes, uint32_t length) {
    // A null pointer gives an empty string, whatever the length is.
    return bytes != nullptr ? std::string(reinterpret_cast<const char *>(bytes), length) : "";
}

size_t queued() {
    morvane_remote_server *s = morvane_remote_state();
    // The input queue is shared with the server's threads, so it is counted under queueMutex.
    morvane_mutex_lock(&s->queueMutex);
    const size_t count = morvane_list_count(s->inputQueue);
    morvane_mutex_unlock(&s->queueMutex);
    return count;
}

}  // namespace morvane::standalone::testing
