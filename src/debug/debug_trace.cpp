// The packet trace: remote-session traffic as a pcap file.
//
// Each chunk gets made-up Ethernet, IPv4 and UDP headers. Side 1 is this end
// of the channel, side 2 the peer. The link layer names the two sides the
// other way round from the network layer (a read goes from 02 to 01 on the
// link but from 1.0.0.0 to 2.0.0.0 in IPv4). Traces have always looked like
// this, so it stays.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "debug/debug_file.h"
#include "debug/debug_state.h"
#include "debug/debug_trace.h"
#include "debug/shown_text.h"
#include "morvane/morvane-serial.h"
#include "morvane/morvane-trace.h"

namespace morvane::debug {
namespace {

constexpr size_t kGlobalHeaderBytes = 24;
constexpr size_t kRecordHeaderBytes = 16;
constexpr size_t kFrameHeaderBytes = 42;  // Ethernet 14, IPv4 20, UDP 8
constexpr uint16_t kPort = 1000;

std::atomic<TraceClock> trace_clock{nullptr};
std::atomic<morvane_serial_write_func> saved_write{nullptr};
std::atomic<morvane_serial_read_func> saved_read{nullptr};
std::atomic<bool> wrapped{false};

void le16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void le32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void be16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

std::array<uint8_t, kGlobalHeaderBytes> global_header() {
    const pcap_header header{0xA1B2C3D4u, 2, 4, 0, 0, 65535, 1};
    std::array<uint8_t, kGlobalHeaderBytes> bytes{};
    le32(&bytes[0], header.magic_number);
    le16(&bytes[4], header.version_major);
    le16(&bytes[6], header.version_minor);
    le32(&bytes[8], static_cast<uint32_t>(header.thiszone));
    le32(&bytes[12], header.sigfigs);
    le32(&bytes[16], header.snaplen);
    le32(&bytes[20], header.network);
    return bytes;
}

using RecordHeaders = std::array<uint8_t, kRecordHeaderBytes + kFrameHeaderBytes>;

RecordHeaders record_headers(uint32_t length, int direction, const timespec &now) {
    const bool read = direction == MORVANE_TRACE_DIRECTION_READ;
    const uint8_t first = read ? 1 : 2;
    const uint8_t second = read ? 2 : 1;
    const pcap_record_header record{static_cast<uint32_t>(now.tv_sec),
                                    static_cast<uint32_t>(now.tv_nsec / 1000),
                                    length + static_cast<uint32_t>(kFrameHeaderBytes),
                                    length + static_cast<uint32_t>(kFrameHeaderBytes)};
    RecordHeaders bytes{};
    le32(&bytes[0], record.ts_sec);
    le32(&bytes[4], record.ts_usec);
    le32(&bytes[8], record.incl_len);
    le32(&bytes[12], record.orig_len);
    uint8_t *frame = &bytes[kRecordHeaderBytes];
    frame[0] = first;   // Ethernet destination
    frame[6] = second;  // Ethernet source
    be16(&frame[12], 0x0800);
    frame[14] = 0x45;
    be16(&frame[16], static_cast<uint16_t>(length + 28));
    frame[20] = 0x40;    // do not fragment
    frame[22] = 128;     // time to live
    frame[23] = 17;      // UDP
    frame[26] = first;   // IPv4 source
    frame[30] = second;  // IPv4 destination
    be16(&frame[34], kPort);
    be16(&frame[36], kPort);
    be16(&frame[38], static_cast<uint16_t>(length + 8));
    return bytes;
}

timespec now() {
    timespec time{};
    if (TraceClock clock = trace_clock.load())
        clock(&time);
    else
        clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

// Whether `path` names the file the log writes: opening it for the trace
// would cut the log and mix records of both.
bool is_the_log_file(const std::string &path) {
    const std::string log = open_log_file_path();
    std::error_code not_there;
    return !log.empty() && std::filesystem::equivalent(log, path, not_there);
}

// The trace file, opened; null when it is refused or cannot be opened, and
// then the standard error says why.
FILE *open_trace_file(const ModuleHold &hold) {
    constexpr const char *kWhat = "packet trace";
    if (!file_name_fits_folder(kWhat, "MORVANE_TRACE_FILE", hold.trace_file_name(),
                               hold.debug_folder()))
        return nullptr;
    const std::string path = hold.trace_file_path();
    if (is_the_log_file(path)) {
        say_not_written(kWhat, "MORVANE_TRACE_FILE (" + shown(hold.trace_file_name()) +
                                   ") names the debug log's file " + shown(path));
        return nullptr;
    }
    return open_private_file_or_say_why(kWhat, path);
}

// Opens the trace file, when not yet open, and writes its header. Call with
// the trace lock held.
void start_trace_file(const ModuleHold &hold) {
    if (hold.trace_handle() != nullptr || hold.trace_refused())
        return;
    FILE *file = open_trace_file(hold);
    // Said once per start, however often the header is asked for.
    if (file == nullptr) {
        hold.set_trace_refused();
        return;
    }
    const auto header = global_header();
    std::fwrite(header.data(), 1, header.size(), file);
    std::fflush(file);
    hold.set_trace_handle(file);
}

}  // namespace

void set_trace_clock_for_testing(TraceClock clock) {
    trace_clock.store(clock);
}

void forget_wrapped_dispatch_for_testing() {
    saved_write.store(nullptr);
    saved_read.store(nullptr);
    wrapped.store(false);
}

}  // namespace morvane::debug

extern "C" {

void morvane_debug_write_trace_header(void) {
    morvane::debug::ModuleHold hold;
    if (!hold.trace_enabled())
        return;
    morvane_mutex *lock = hold.trace_lock();
    morvane_mutex_lock(lock);
    morvane::debug::start_trace_file(hold);
    morvane_mutex_unlock(lock);
}

void morvane_debug_write_trace(const uint8_t *bytes, uint32_t length, int direction) {
    if (bytes == nullptr && length > 0)
        return;
    morvane::debug::ModuleHold hold;
    if (!hold.trace_enabled())
        return;
    const auto headers = morvane::debug::record_headers(length, direction, morvane::debug::now());
    morvane_mutex *lock = hold.trace_lock();
    morvane_mutex_lock(lock);
    if (FILE *file = hold.trace_handle()) {
        std::fwrite(headers.data(), 1, headers.size(), file);
        if (length > 0)
            std::fwrite(bytes, 1, length, file);
        std::fflush(file);
    }
    morvane_mutex_unlock(lock);
}

void morvane_debug_trace_wrap_dispatch(struct morvane_serial_dispatch *dispatch) {
    MORVANE_FUNCTION_SCOPE();
    morvane::debug::ModuleHold hold;
    if (dispatch == nullptr || !hold.trace_enabled())
        return;
    if (morvane::debug::wrapped.exchange(true)) {
        MORVANE_LOG(MORVANE_DEBUG_LEVEL_INFO,
                    "The trace already wraps a dispatch; this one is not traced.");
        return;
    }
    // A wrapper is never saved: it would call itself.
    if (dispatch->read_func != nullptr &&
        dispatch->read_func != morvane_debug_trace_reader_wrapper) {
        morvane::debug::saved_read.store(dispatch->read_func);
        dispatch->read_func = morvane_debug_trace_reader_wrapper;
    }
    if (dispatch->write_func != nullptr &&
        dispatch->write_func != morvane_debug_trace_write_wrapper) {
        morvane::debug::saved_write.store(dispatch->write_func);
        dispatch->write_func = morvane_debug_trace_write_wrapper;
    }
}

morvane_error_code morvane_debug_trace_write_wrapper(const uint8_t *bytes, uint32_t length) {
    morvane_serial_write_func write = morvane::debug::saved_write.load();
    if (write == nullptr)
        return MORVANE_CODE_ERROR;
    morvane_debug_write_trace(bytes, length, MORVANE_TRACE_DIRECTION_WRITE);
    return write(bytes, length);
}

morvane_error_code morvane_debug_trace_reader_wrapper(uint8_t *buffer, uint32_t capacity,
                                                      uint32_t *count) {
    morvane_serial_read_func read = morvane::debug::saved_read.load();
    if (read == nullptr)
        return MORVANE_CODE_ERROR;
    const morvane_error_code result = read(buffer, capacity, count);
    if (result == MORVANE_CODE_SUCCESS && count != nullptr)
        morvane_debug_write_trace(buffer, *count < capacity ? *count : capacity,
                                  MORVANE_TRACE_DIRECTION_READ);
    return result;
}

}  // extern "C"
