// The descendants of a process; see descendants.h.
#include "descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace morvane::tools {

namespace {

struct Entry {
    pid_t parent = 0;
    bool ended = false;  // a zombie, waiting to be collected
};

// The parent and state of `pid` from /proc/PID/stat; false when it is gone.
bool read_entry(pid_t pid, Entry &entry) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const char *after_name = std::strrchr(text, ')');
    if (after_name == nullptr || after_name[1] != ' ' || after_name[2] == '\0')
        return false;
    entry.ended = after_name[2] == 'Z' || after_name[2] == 'X';
    entry.parent = static_cast<pid_t>(std::strtol(after_name + 4, nullptr, 10));
    return true;
}

}  // namespace

std::vector<pid_t> live_descendants(pid_t ancestor) {
    std::map<pid_t, Entry> processes;
    if (DIR *proc = opendir("/proc")) {
        while (const dirent *found = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(found->d_name));
            Entry entry;
            if (pid > 0 && read_entry(pid, entry))
                processes.emplace(pid, entry);
        }
        closedir(proc);
    }
    std::vector<pid_t> descendants;
    for (const auto &[pid, entry] : processes) {
        if (entry.ended)
            continue;
        // At most as many steps as there are processes: a chain read while
        // processes come and go may loop.
        pid_t parent = entry.parent;
        for (size_t steps = 0; parent > 1 && parent != ancestor && steps < processes.size();
             ++steps) {
            const auto up = processes.find(parent);
            parent = up == processes.end() ? 0 : up->second.parent;
        }
        if (parent == ancestor && pid != ancestor)
            descendants.push_back(pid);
    }
    return descendants;
}

}  // namespace morvane::tools
