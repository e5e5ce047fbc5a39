/*
 * Collects the library's debug messages into a list a test can query. The constructor points the
 * handler at the static publish, with this object as its data, and start registers it with the
 * debug module while stop removes it. publish, called by the module, and every reader take the
 * same mutex, so a test can read while messages arrive. Each reader returns a copy or a count,
 * never a reference into the list.
 */
#include "support/sim_log_capture.h"

namespace morvane::sim {

LogCapture::LogCapture() {
    handler_.publish = &LogCapture::publish;
    handler_.level = MORVANE_DEBUG_LEVEL_FINE;
    handler_.handlerData = this;
}

LogCapture::~LogCapture() {
    // Unregisters before the object goes, so the module is not left holding a handler whose data
    // is a destroyed object.
    stop();
}

void LogCapture::start(int level) {
    // Removing first lets a second start change the level without adding the handler twice.
    stop();
    handler_.level = static_cast<morvane_debug_level>(level);
    morvane_debug_add_handler(&handler_);
    started_ = true;
}

void LogCapture::stop() {
    if (!started_)
        return;
    morvane_debug_remove_handler(&handler_);
    started_ = false;
}

void LogCapture::publish(morvane_debug_handler *handler, morvane_debug_message *message) {
    auto *self = static_cast<LogCapture *>(handler->handlerData);
    std::lock_guard lock(self->mutex_);
    // A null function name or text is stored as an empty string, since building a std::string from
    // nullptr is undefined.
    self->lines_.push_back(LogLine{static_cast<int>(message->level),
                                   message->function != nullptr ? message->function : "",
                                   message->message != nullptr ? message->message : ""});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::messages(int level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const LogLine &line : lines_)
        if (line.level == level)
            texts.push_back(line.message);
    return texts;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const LogLine &line : lines_) texts.push_back(line.message);
    return texts;
}

bool LogCapture::contains(const std::string &text) const {
    std::lock_guard lock(mutex_);
    for (const LogLine &line : lines_)
        if (line.message.find(text) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::count(int level) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const LogLine &line : lines_)
        if (line.level == level)
            ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace morvane::sim
