// A debug-log handler for tests: keeps every record at or above its level
// so a test can assert the exact log lines of the library.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "morvane/morvane-debug.h"

namespace morvane::sim {

struct LogLine {
    int level;
    std::string function;
    std::string message;
};

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Adds the handler to the running debug module (after morvane_init);
    // records below `level` are not kept. Calling it again changes the level.
    void start(int level = MORVANE_DEBUG_LEVEL_FINE);
    void stop();

    std::vector<LogLine> lines() const;
    // Messages of one level, in order.
    std::vector<std::string> messages(int level) const;
    // Messages of every kept level, in order.
    std::vector<std::string> messages() const;
    bool contains(const std::string &text) const;  // some message contains `text`
    size_t count(int level) const;
    void clear();

  private:
    static void publish(morvane_debug_handler *handler, morvane_debug_message *message);

    morvane_debug_handler handler_{};
    bool started_ = false;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace morvane::sim
