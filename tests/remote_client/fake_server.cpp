/*
 * Plays the server end of a Unix socket pair: the library gets one end, and the other is driven by
 * a dispatch whose read thread hands each decoded message to the latest server built. The server
 * keeps a text and a count per message type, wakes any waiter, then runs the script set for that
 * type, if any. Scripts answer with reply_status, reply_bulk or reply_read, which echo the
 * request's sequence number and path. Writes from the test thread and from the read thread share
 * one lock.
 */
#include "remote_client/fake_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace morvane::remote::testing {
namespace {

// The dispatch's callbacks take no context, so they reach the server through these globals; each
// constructor overwrites them.
FakeServer *instance = nullptr;
int server_fd = -1;
// The test thread and the read thread, running scripts, both write to the socket; the lock keeps
// one message's bytes together.
std::mutex server_write_mutex;

morvane_error_code server_write(const uint8_t *bytes, uint32_t length) {
    std::lock_guard lock(server_write_mutex);
    return write_all(server_fd, bytes, length);
}

morvane_error_code server_read(uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    return read_some(server_fd, buffer, capacity, count);
}

// Falls back to an empty text so strlen and heap_text always get a string.
const char *request_path(const morvane_messages &request) {
    return request.open_request.path != nullptr ? request.open_request.path : "";
}

}  // namespace

FakeServer::FakeServer() {
    int ends[2];
    // Without a socket pair there is no server to test against, so the process aborts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    client_end_ = ends[0];
    server_end_ = ends[1];
    server_fd = server_end_;
    instance = this;
    // The server keeps the raw pointer and destroys the dispatch itself in its destructor.
    dispatch_ = make_dispatch().release();
    dispatch_->read_func = server_read;
    dispatch_->write_func = server_write;
    dispatch_->unhandled_func = handle;
    // Closes succeed by default; a test can replace this script with on().
    on(MORVANE_MESSAGE_CLOSE_REQUEST, [this](const morvane_messages &request) {
        reply_status(request, MORVANE_MESSAGE_CLOSE_RESPONSE, 1, nullptr);
    });
    // The read thread starts last, once every callback is in place, since it may deliver a message
    // at once.
    morvane_message_create_dispatch_read_thread(dispatch_);
}

FakeServer::~FakeServer() {
    // The shutdown makes the read thread's read see the end of the channel before the dispatch is
    // destroyed; the descriptor is closed only after that.
    hang_up();
    morvane_message_destroy_dispatch(dispatch_);
    ::close(server_end_);
    instance = nullptr;
}

void FakeServer::hang_up() {
    ::shutdown(server_end_, SHUT_RDWR);
}

// A later script replaces an earlier one for the same type, as tests do with the fixture's default
// list reply.
void FakeServer::on(morvane_serial_message_types type, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[type] = std::move(script);
}

void FakeServer::send(const morvane_messages &message) {
    // The send takes a non-const pointer, so it gets a shallow copy; the caller's message and its
    // blocks stay the caller's.
    morvane_messages copy = message;
    morvane_serial_send_message(dispatch_, &copy);
}

void FakeServer::send_bytes(const Bytes &bytes) {
    // Goes around message encoding, so any byte string can be sent as it is.
    server_write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void FakeServer::handle(morvane_messages *message) {
    instance->received_message(message);
}

// The script is copied under the lock and run after it is released, so a script may call on, count
// or received without deadlock; the message is freed once the script is done.
void FakeServer::received_message(morvane_messages *message) {
    Script script;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(describe(*message));
        ++counts_[message->common.message_id];
        auto found = scripts_.find(message->common.message_id);
        if (found != scripts_.end())
            script = found->second;
    }
    changed_.notify_all();
    if (script)
        script(*message);
    morvane_free_message(message);
}

std::vector<std::string> FakeServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

size_t FakeServer::count(morvane_serial_message_types type) const {
    std::lock_guard lock(mutex_);
    auto found = counts_.find(type);
    return found != counts_.end() ? found->second : 0;
}

// Waits with no time limit until the count of that type reaches `wanted`.
void FakeServer::wait_for(morvane_serial_message_types type, size_t wanted) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        auto found = counts_.find(type);
        return found != counts_.end() && found->second >= wanted;
    });
}

// Writes through the open_response layout for every status type it is given; the error text is
// optional and is left out when null.
void FakeServer::reply_status(const morvane_messages &request, morvane_serial_message_types type,
                              uint8_t success, const char *error) {
    MessagePtr reply = make_message(type, request.common.seq_num);
    auto &r = reply->open_response;
    r.path_len = static_cast<uint32_t>(std::strlen(request_path(request)));
    r.path = heap_text(request_path(request));
    r.success = success;
    if (error != nullptr) {
        r.error_len = static_cast<uint32_t>(std::strlen(error));
        r.error = heap_text(error);
    }
    morvane_serial_send_message(dispatch_, reply.get());
}

void FakeServer::reply_bulk(const morvane_messages &request, const std::vector<Bytes> &reports) {
    MessagePtr reply = make_message(MORVANE_MESSAGE_READ_BULK_RESPONSE, request.common.seq_num);
    auto &r = reply->read_bulk_resp;
    r.path_len = static_cast<uint32_t>(std::strlen(request_path(request)));
    r.path = heap_text(request_path(request));
    r.success = 1;
    r.report_count = static_cast<uint32_t>(reports.size());
    // One zeroed entry more than the reports; each report's id is its first byte, or 0 when it is
    // empty.
    r.reports = static_cast<morvane_message_read_bulk_report *>(
        std::calloc(reports.size() + 1, sizeof(morvane_message_read_bulk_report)));
    for (size_t i = 0; i < reports.size(); ++i)
        r.reports[i] = {reports[i].empty() ? uint8_t{0} : reports[i][0],
                        static_cast<uint32_t>(reports[i].size()), heap_bytes(reports[i])};
    morvane_serial_send_message(dispatch_, reply.get());
}

void FakeServer::reply_read(const morvane_messages &request, uint8_t success, const Bytes &report) {
    MessagePtr reply = make_message(MORVANE_MESSAGE_READ_RESPONSE, request.common.seq_num);
    auto &r = reply->read_response;
    r.path_len = static_cast<uint32_t>(std::strlen(request_path(request)));
    r.path = heap_text(request_path(request));
    r.success = success;
    // The id is the first byte only for a successful, non-empty report; an empty report goes out
    // with a null pointer.
    r.report_id = success != 0 && !report.empty() ? report[0] : 0;
    r.report_len = static_cast<uint32_t>(report.size());
    r.report = report.empty() ? nullptr : heap_bytes(report);
    morvane_serial_send_message(dispatch_, reply.get());
}

}  // namespace morvane::remote::testing
