// Helpers of the remote protocol tests: byte strings, heap messages, a text
// form of every message, captured log lines and dispatches that clean up.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/morvane-debug.h"
#include "morvane/morvane-serial.h"

namespace morvane::remote::testing {

using Bytes = std::vector<uint8_t>;

// "11 01 00" as bytes.
Bytes hex(std::string_view text);
std::string to_hex(const uint8_t *bytes, size_t length);

struct MessageDeleter {
    void operator()(morvane_messages *message) const { morvane_free_message(message); }
};
using MessagePtr = std::unique_ptr<morvane_messages, MessageDeleter>;

// A zero-filled heap message of the type.
MessagePtr make_message(morvane_serial_message_types type, uint32_t seq);
// Heap copies that a message can own (one zero byte behind the bytes).
char *heap_text(std::string_view text);
uint8_t *heap_bytes(const Bytes &bytes);

// Every field of the message, with "null" for an absent pointer; a decoded
// text or byte field that lacks its zero byte is marked.
std::string describe(const morvane_messages &message);

// Writes every byte to the descriptor (a socket without SIGPIPE, or any
// other stream); 0 when the channel has failed.
morvane_error_code write_all(int fd, const uint8_t *bytes, uint32_t length);
// One read of up to `capacity` bytes; 0 at the end of the channel.
morvane_error_code read_some(int fd, uint8_t *buffer, uint32_t capacity, uint32_t *count);

// An unhandled_func that keeps the text form of every message it gets.
class Collected {
  public:
    static void take(morvane_messages *message);
    // Waits until `count` messages have been taken; returns their texts.
    static std::vector<std::string> wait_for(size_t count);
    static std::vector<std::string> texts();
    // Waits until a message of this text has been taken, at most `limit`
    // stretched by the runner's slowdown factor; whether it was.
    static bool wait_for_text(const std::string &text, std::chrono::milliseconds limit);
    // Forgets what was taken (before every test).
    static void reset();
};

struct DispatchDeleter {
    void operator()(morvane_serial_dispatch *dispatch) const {
        morvane_message_destroy_dispatch(dispatch);
    }
};
using DispatchPtr = std::unique_ptr<morvane_serial_dispatch, DispatchDeleter>;

// A created dispatch without threads or functions.
DispatchPtr make_dispatch();

// Starts the debug module without any file and keeps every record of at
// least `level` in memory until destroyed.
class LogCapture {
  public:
    explicit LogCapture(morvane_debug_level level = MORVANE_DEBUG_LEVEL_INFO);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::string> lines() const;
    size_t count(std::string_view text) const;
    // Records at exactly `level` whose text contains `text`.
    size_t count_at(morvane_debug_level level, std::string_view text) const;
};

// Files of a program's scratch folder: the paths of those whose names end
// in `suffix`; their texts one after another; the folder removed with its
// files.
std::vector<std::string> files_ending_in(const std::string &folder, std::string_view suffix);
std::string read_files_ending_in(const std::string &folder, std::string_view suffix);
void remove_folder(const std::string &folder);

}  // namespace morvane::remote::testing
