/*
 * Implements the helpers the remote tests share: a debug handler that copies each published log
 * line into a mutex-guarded list for LogCapture to count, socket read and write loops that retry
 * interrupted calls, and a recorder that stores decoded messages as text for Collected to wait on.
 * describe() turns a message into the one-line text the test tables compare against, printing each
 * length beside `null` for an absent buffer or the bytes in brackets. make_message, heap_text and
 * heap_bytes build zero-filled heap objects for tests to fill in. The remaining helpers list, read
 * and remove files in a folder.
 */
#include "remote/remote_test_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/call_recorder.h"
#include "support/each_test_reset.h"
#include "support/hex_text.h"

namespace morvane::remote::testing {
namespace {

// One published log line kept with the level it was sent at, so count_at can filter by level.
struct Captured {
    morvane_debug_level level;
    std::string text;
};

std::mutex captured_mutex;
std::vector<Captured> captured;

// Runs on whichever thread logs, hence the lock. A null message text is stored as empty so that
// substring searches still work.
void capture_publish(morvane_debug_handler *, morvane_debug_message *message) {
    std::lock_guard lock(captured_mutex);
    captured.push_back({message->level, message->message != nullptr ? message->message : ""});
}

// Positional initializer that fills only the publish callback and a level; each LogCapture
// overwrites that level before registering the handler.
morvane_debug_handler capture_handler = {
    nullptr, nullptr, nullptr, capture_publish, nullptr, nullptr, MORVANE_DEBUG_LEVEL_ALL, nullptr,
};

// Renders a field as `null` for a missing buffer, or as its bytes in upper-case hex inside
// brackets. Text fields are expected to carry a zero byte right after `length`, read at
// bytes[length]. Without one the output gains `!unterminated`, so a table row fails. Bulk report
// bytes pass false and are not checked.
std::string field(const void *data, uint32_t length, bool terminated = true) {
    if (data == nullptr)
        return "null";
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::string text = "[" + to_hex(bytes, length) + "]";
    if (terminated && bytes[length] != 0)
        text += "!unterminated";
    return text;
}

// Decoded messages as text, shared by every Collected call.
morvane::testing::CallRecorder<std::string> collected;

}  // namespace

morvane_error_code write_all(int fd, const uint8_t *bytes, uint32_t length) {
    while (length > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        // A descriptor that is not a socket, such as a pipe, falls back to write().
        ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == ENOTSOCK)
            sent = ::write(fd, bytes, length);
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure, which keeps the loop from spinning; a partial
        // write advances the pointer and goes round again.
        if (sent <= 0)
            return MORVANE_CODE_ERROR;
        bytes += sent;
        length -= static_cast<uint32_t>(sent);
    }
    return MORVANE_CODE_SUCCESS;
}

morvane_error_code read_some(int fd, uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    // End of stream (0) is reported as failure, the same as an error, and *count is set only when
    // at least one byte arrived.
    if (got <= 0)
        return MORVANE_CODE_ERROR;
    *count = static_cast<uint32_t>(got);
    return MORVANE_CODE_SUCCESS;
}

// Takes ownership of the message: the text is built before the message is freed, and only the text
// is kept.
void Collected::take(morvane_messages *message) {
    std::string text = describe(*message);
    morvane_free_message(message);
    collected.record(std::move(text));
}

std::vector<std::string> Collected::wait_for(size_t count) {
    return collected.wait_for(count);
}

std::vector<std::string> Collected::texts() {
    return collected.snapshot();
}

// The predicate takes a fresh snapshot on every evaluation rather than capturing one list up
// front.
bool Collected::wait_for_text(const std::string &text, std::chrono::milliseconds limit) {
    return collected.wait_until(
        [&text] {
            const std::vector<std::string> texts = collected.snapshot();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        },
        limit);
}

void Collected::reset() {
    collected.clear();
}

namespace {
// Static object that hands Collected::reset to ResetBeforeEachTest when the file is loaded.
const morvane::testing::ResetBeforeEachTest reset_collected(&Collected::reset);
}  // namespace

// Splits on whitespace and reads each word as base 16, so "0A 10" gives {10, 16}. std::stoul
// throws on a word that is not hex, and the cast cuts a value above FF to its low byte.
Bytes hex(std::string_view text) {
    Bytes bytes;
    std::istringstream in{std::string(text)};
    std::string word;
    while (in >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

std::string to_hex(const uint8_t *bytes, size_t length) {
    return test_support::hex_text(bytes, length, test_support::HexCase::Upper);
}

MessagePtr make_message(morvane_serial_message_types type, uint32_t seq) {
    // calloc leaves every pointer null and every length zero, which the refusal rows rely on when
    // they set only a length.
    auto *message = static_cast<morvane_messages *>(std::calloc(1, sizeof(morvane_messages)));
    message->common.message_id = type;
    message->common.seq_num = seq;
    return MessagePtr(message);
}

char *heap_text(std::string_view text) {
    // One spare zeroed byte ends the copy with a terminator, which field() checks for.
    auto *copy = static_cast<char *>(std::calloc(1, text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

uint8_t *heap_bytes(const Bytes &bytes) {
    // Also one byte longer than the data, so even an empty Bytes gives a non-null buffer with a
    // zero byte past its end.
    auto *copy = static_cast<uint8_t *>(std::calloc(1, bytes.size() + 1));
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

std::string describe(const morvane_messages &m) {
    std::ostringstream out;
    // Every message starts with its numeric type and sequence number; a type no case lists, such
    // as 0 or 22, ends there.
    out << "type " << static_cast<unsigned>(m.common.message_id) << " seq " << m.common.seq_num;
    switch (m.common.message_id) {
        case MORVANE_MESSAGE_DEVICEENUM_REQUEST:
        case MORVANE_MESSAGE_PING:
        case MORVANE_MESSAGE_PONG:
            break;
        case MORVANE_MESSAGE_DEVICEENUM_RESPONSE: {
            const auto &r = m.enum_response;
            out << " devices " << static_cast<unsigned>(r.device_count);
            // The null check keeps a nonzero device_count with no list from being indexed.
            for (uint32_t i = 0; r.device_list != nullptr && i < r.device_count; ++i) {
                const auto &d = r.device_list[i];
                out << " {path " << d.path_len << field(d.path, d.path_len) << " product "
                    << d.product_id << " vendor " << d.vendor_id << " model " << d.model_len
                    << field(d.model, d.model_len) << " manufacturer " << d.manufacturer_len
                    << field(d.manufacturer, d.manufacturer_len) << "}";
            }
            break;
        }
        case MORVANE_MESSAGE_OPEN_REQUEST:
        case MORVANE_MESSAGE_CLOSE_REQUEST:
        case MORVANE_MESSAGE_READ_REQUEST:
        case MORVANE_MESSAGE_DEVICE_ATTACH:
        case MORVANE_MESSAGE_DEVICE_DETACH:
            // All five path-only types are read through open_request, relying on their path fields
            // sitting at the same place.
            out << " path " << m.open_request.path_len
                << field(m.open_request.path, m.open_request.path_len);
            break;
        case MORVANE_MESSAGE_OPEN_RESPONSE:
        case MORVANE_MESSAGE_CLOSE_RESPONSE:
        case MORVANE_MESSAGE_SET_OUTPUT_RESPONSE:
        case MORVANE_MESSAGE_SET_FEATURE_RESPONSE: {
            const auto &r = m.open_response;
            out << " path " << r.path_len << field(r.path, r.path_len) << " success "
                << static_cast<unsigned>(r.success) << " error " << r.error_len
                << field(r.error, r.error_len);
            break;
        }
        case MORVANE_MESSAGE_READ_RESPONSE: {
            const auto &r = m.read_response;
            out << " path " << r.path_len << field(r.path, r.path_len) << " success "
                << static_cast<unsigned>(r.success) << " id " << static_cast<unsigned>(r.report_id)
                << " report " << r.report_len << field(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_SET_OUTPUT_REQUEST:
        case MORVANE_MESSAGE_SET_FEATURE_REQUEST: {
            const auto &r = m.set_feature_request;
            out << " path " << r.path_len << field(r.path, r.path_len) << " report " << r.report_len
                << field(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_GET_FEATURE_REQUEST: {
            const auto &r = m.get_feature_request;
            out << " path " << r.path_len << field(r.path, r.path_len) << " id "
                << static_cast<unsigned>(r.report_id) << " length " << r.report_len;
            break;
        }
        case MORVANE_MESSAGE_GET_FEATURE_RESPONSE: {
            const auto &r = m.get_feature_response;
            out << " path " << r.path_len << field(r.path, r.path_len) << " success "
                << static_cast<unsigned>(r.success) << " report " << r.report_len
                << field(r.report, r.report_len);
            break;
        }
        case MORVANE_MESSAGE_READ_BULK_REQUEST: {
            const auto &r = m.read_bulk_req;
            out << " path " << r.path_len << field(r.path, r.path_len) << " maximum "
                << r.maximum_reports;
            break;
        }
        case MORVANE_MESSAGE_READ_BULK_RESPONSE: {
            const auto &r = m.read_bulk_resp;
            out << " path " << r.path_len << field(r.path, r.path_len) << " success "
                << static_cast<unsigned>(r.success) << " error " << r.error_len
                << field(r.error_msg, r.error_len) << " reports " << r.report_count
                << (r.reports == nullptr ? " null" : "");
            for (uint32_t i = 0; r.reports != nullptr && i < r.report_count; ++i)
                out << " {id " << static_cast<unsigned>(r.reports[i].report_id) << " "
                    << r.reports[i].report_len
                    << field(r.reports[i].report, r.reports[i].report_len, false) << "}";
            break;
        }
        case MORVANE_MESSAGE_VERSION_INFO: {
            const auto &r = m.version;
            out << " total " << r.total_len << " version " << static_cast<unsigned>(r.version_major)
                << "." << static_cast<unsigned>(r.version_minor) << "."
                << static_cast<unsigned>(r.version_release) << " bulk "
                << static_cast<unsigned>(r.supports_bulk);
            break;
        }
    }
    return out.str();
}

DispatchPtr make_dispatch() {
    auto *dispatch =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    // On failure the raw block is freed here, since no DispatchPtr owns it yet, and a null pointer
    // is returned.
    if (morvane_message_create_dispatch(dispatch) != MORVANE_CODE_SUCCESS) {
        std::free(dispatch);
        return nullptr;
    }
    return DispatchPtr(dispatch);
}

LogCapture::LogCapture(morvane_debug_level level) {
    // Both variables are removed before init, so a value set in the shell is not present when init
    // runs.
    for (const char *name : {"MORVANE_DEBUG", "MORVANE_TRACE"}) ::unsetenv(name);
    morvane_debug_init("test");
    // The level is set before the handler is added, so the handler is registered with the
    // requested level.
    capture_handler.level = level;
    morvane_debug_add_handler(&capture_handler);
}

LogCapture::~LogCapture() {
    // Debug state is torn down first, then the captured lines are dropped, so the next LogCapture
    // starts from an empty list.
    morvane_debug_destroy();
    std::lock_guard lock(captured_mutex);
    captured.clear();
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(captured_mutex);
    std::vector<std::string> texts;
    for (const Captured &record : captured) texts.push_back(record.text);
    return texts;
}

size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(captured_mutex);
    size_t found = 0;
    // Counts each record that contains `text` anywhere, so "exceeds 4096 bytes" matches a longer
    // line that includes it.
    for (const Captured &record : captured) found += record.text.find(text) != std::string::npos;
    return found;
}

size_t LogCapture::count_at(morvane_debug_level level, std::string_view text) const {
    std::lock_guard lock(captured_mutex);
    size_t found = 0;
    for (const Captured &record : captured)
        found += record.level == level && record.text.find(text) != std::string::npos;
    return found;
}

// std::filesystem rather than readdir: a 32-bit build's readdir stops with
// EOVERFLOW at the first entry whose directory cookie needs 64 bits (under
// an emulator on a 64-bit kernel, that is every entry of an ext4 folder).
std::vector<std::string> files_ending_in(const std::string &folder, std::string_view suffix) {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overload gives an empty list for a missing or unreadable folder instead of
    // throwing.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The name must be strictly longer than the suffix, so a file named exactly `suffix` is
        // skipped.
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            found.push_back(folder + "/" + name);
    }
    return found;
}

std::string read_files_ending_in(const std::string &folder, std::string_view suffix) {
    std::string text;
    // Contents are joined in directory order, which the standard leaves unspecified.
    for (const std::string &path : files_ending_in(folder, suffix)) {
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        text += content.str();
    }
    return text;
}

void remove_folder(const std::string &folder) {
    std::error_code error;
    // Errors, such as a folder that does not exist, are ignored.
    std::filesystem::remove_all(folder, error);
}

}  // namespace morvane::remote::testing
