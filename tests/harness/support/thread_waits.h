// Whether a thread of this process sleeps, as /proc shows it.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace morvane::proc {

// Whether the thread `thread` (its system id) of this process sleeps, as
// one waiting for a lock or an event does.
inline bool thread_waits(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The state follows the name, which is in brackets and may hold any character.
    const size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'S';
}

}  // namespace morvane::proc
