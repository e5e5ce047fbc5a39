// The built-in log handler: formats each record and appends it to the log
// file in one write, so records of different threads never interleave.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "debug/debug_file.h"
#include "debug/debug_state.h"
#include "debug/shown_text.h"
#include "morvane/morvane-debug.h"

namespace morvane::debug {
namespace {

// A record needing more is cut to 8191 bytes and a zero.
constexpr size_t kRecordBytes = 8192;

// Lets %s take fields that may be null.
const char *or_empty(const char *text) {
    return text != nullptr ? text : "";
}

}  // namespace

// Measures first with a null buffer, then sizes the string exactly and formats again; size()+1
// lets snprintf write its zero into the string's own end. A null folder and "x.log" give "/x.log"
// with '/' as separator.
std::string join_path(const char *folder, const char *name) {
    int length =
        std::snprintf(nullptr, 0, "%s%c%s", or_empty(folder), path_separator(), or_empty(name));
    // A negative count means a formatting error; the result is an empty path.
    if (length < 0)
        return {};
    std::string path(static_cast<size_t>(length), '\0');
    std::snprintf(path.data(), path.size() + 1, "%s%c%s", or_empty(folder), path_separator(),
                  or_empty(name));
    return path;
}

void say_not_written(const char *what, const std::string &why) {
    std::fprintf(stderr, "morvane: no %s is written: %s\n", or_empty(what), why.c_str());
}

bool file_name_fits_folder(const char *what, const char *variable, const char *name,
                           const char *folder) {
    if (!has_folder_part(name))
        return true;
    say_not_written(what, std::string(or_empty(variable)) + " (" + shown(or_empty(name)) +
                              ") must be a file name inside the folder MORVANE_DEBUG_LOCATION (" +
                              shown(or_empty(folder)) + "), not a path");
    return false;
}

FILE *open_private_file_or_say_why(const char *what, const std::string &path) {
    const OpenedFile opened = open_private_file(path.c_str(), what);
    if (opened.file == nullptr)
        say_not_written(what, "cannot open " + shown(path) + ": " + opened.why);
    return opened.file;
}

void say_file_ends(const char *what, const std::string &path, const std::string &why) {
    std::fprintf(stderr, "morvane: the %s ends: cannot write %s: %s\n", or_empty(what),
                 shown(path).c_str(), why.c_str());
}

std::string open_log_file_path() {
    const auto *data = static_cast<const morvane_debug_file_handler_data *>(
        morvane_debug_file_handler.handlerData);
    const ModuleState &s = state();
    // Empty when the handler's data is gone (before open or after close) or its file never opened.
    if (data == nullptr || data->open == 0 || s.debugPath == nullptr || s.debugFile == nullptr)
        return {};
    return join_path(s.debugPath, s.debugFile);
}

}  // namespace morvane::debug

extern "C" {

morvane_debug_handler morvane_debug_file_handler = {
    morvane_debug_file_handler_open,  morvane_debug_file_handler_close,
    morvane_debug_file_handler_flush, morvane_debug_file_publisher,
    morvane_debug_default_formatter,  morvane_debug_default_filter,
    MORVANE_DEBUG_LEVEL_ALL,          nullptr,
};

// Called while the module starts, with the module's settings in place.
void morvane_debug_file_handler_open(morvane_debug_handler *handler) {
    // A second open while data exists does nothing and keeps the first file.
    if (handler == nullptr || handler->handlerData != nullptr)
        return;
    auto *data = static_cast<morvane_debug_file_handler_data *>(
        std::calloc(1, sizeof(morvane_debug_file_handler_data)));
    if (data == nullptr)
        return;
    // The data is attached before the checks, so any failure below leaves open at 0: publish and
    // flush then write nothing, and close still frees the data.
    handler->handlerData = data;

    const morvane::debug::ModuleState &s = morvane::debug::state();
    if (s.debugPath == nullptr || s.debugFile == nullptr)
        return;
    if (!morvane::debug::file_name_fits_folder("debug log", "MORVANE_DEBUG_FILE", s.debugFile,
                                               s.debugPath))
        return;
    const std::string path = morvane::debug::join_path(s.debugPath, s.debugFile);
    data->file = morvane::debug::open_private_file_or_say_why("debug log", path);
    data->open = data->file != nullptr ? 1 : 0;
}

void morvane_debug_file_handler_close(morvane_debug_handler *handler) {
    if (handler == nullptr || handler->handlerData == nullptr)
        return;
    auto *data = static_cast<morvane_debug_file_handler_data *>(handler->handlerData);
    // Only a stream that was opened is closed. The data is freed either way and the pointer
    // nulled, so a later open starts afresh.
    if (data->open != 0)
        std::fclose(data->file);
    std::free(data);
    handler->handlerData = nullptr;
}

void morvane_debug_file_handler_flush(morvane_debug_handler *handler) {
    if (handler == nullptr || handler->handlerData == nullptr)
        return;
    auto *data = static_cast<morvane_debug_file_handler_data *>(handler->handlerData);
    if (data->open != 0)
        std::fflush(data->file);
}

// The text the formatter allocates is freed here whether or not it was written; a zero length
// writes nothing.
void morvane_debug_file_publisher(morvane_debug_handler *handler, morvane_debug_message *message) {
    if (handler == nullptr || message == nullptr || handler->formatter == nullptr)
        return;
    int length = 0;
    char *text = handler->formatter(handler, message, &length);
    if (text == nullptr)
        return;
    auto *data = static_cast<morvane_debug_file_handler_data *>(handler->handlerData);
    // One fwrite takes the stream's lock once: the record lands whole.
    if (data != nullptr && data->open != 0 && length > 0)
        std::fwrite(text, 1, static_cast<size_t>(length), data->file);
    std::free(text);
}

// Returns an 8192-byte buffer the caller frees. snprintf reports the length the whole record would
// need, so *length is capped: a record needing 9000 characters gives 8191, the bytes actually in
// the buffer.
char *morvane_debug_default_formatter(morvane_debug_handler * /*handler*/,
                                      morvane_debug_message *message, int *length) {
    if (length != nullptr)
        *length = 0;
    if (message == nullptr)
        return nullptr;
    // The time stays empty when the local time cannot be had; the record is still made.
    char when[32] = "";
    struct tm local {};
    if (morvane::debug::local_time(static_cast<long long>(message->time), &local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);

    auto *text = static_cast<char *>(std::malloc(morvane::debug::kRecordBytes));
    if (text == nullptr)
        return nullptr;
    int written = std::snprintf(
        text, morvane::debug::kRecordBytes,
        "%s() [level: %s, time: %s, process: %u, thread: %u, location: %s:%d]\n   %s\n",
        morvane::debug::or_empty(message->function), morvane_debug_get_level_name(message->level),
        when, static_cast<unsigned>(message->process_id), static_cast<unsigned>(message->thread_id),
        morvane::debug::or_empty(message->file), static_cast<int>(message->line_num),
        morvane::debug::or_empty(message->message));
    // A formatting error gives an empty record of length 0 rather than null.
    if (written < 0) {
        text[0] = '\0';
        written = 0;
    }
    if (length != nullptr)
        *length = std::min(written, static_cast<int>(morvane::debug::kRecordBytes - 1));
    return text;
}

uint8_t morvane_debug_default_filter(morvane_debug_handler * /*handler*/,
                                     morvane_debug_message * /*message*/) {
    // Accepts every record; only the level test in publishing holds records back.
    return 1;
}

}  // extern "C"
