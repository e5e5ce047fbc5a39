// A hot-plug callback that records what it is told, and upper-casing of
// interface paths, for the notice tests.
#pragma once

#include <cctype>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "morvane/morvane-input.h"

namespace morvane::windows::testing {

struct SeenNotices {
    std::mutex mutex;
    std::vector<std::pair<morvane_hotplug_type, std::string>> notices;
};

inline SeenNotices &seen_notices() {
    static SeenNotices seen;
    return seen;
}

inline void record_notice(morvane_hotplug_type type, const char *path) {
    std::lock_guard lock(seen_notices().mutex);
    seen_notices().notices.emplace_back(type, path);
}

inline std::string upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace morvane::windows::testing
