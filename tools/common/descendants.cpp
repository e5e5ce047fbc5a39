// The descendants of a process; see descendants.h.
#include "descendants.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace morvane::tools {

namespace {

struct Entry {
    pid_t parent = 0;
    pid_t group = 0;
    bool ended = false;  // a zombie, waiting to be collected
};

// The parent, group and state of `pid` from /proc/PID/stat; false when it
// is gone.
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
    // "pid (name) state ppid pgrp ...": the name may hold blanks and
    // parentheses, so the last ')' ends it.
    const char *after_name = std::strrchr(text, ')');
    if (after_name == nullptr || after_name[1] != ' ' || after_name[2] == '\0')
        return false;
    entry.ended = after_name[2] == 'Z' || after_name[2] == 'X';
    char *end = nullptr;
    entry.parent = static_cast<pid_t>(std::strtol(after_name + 4, &end, 10));
    entry.group = static_cast<pid_t>(std::strtol(end, nullptr, 10));
    return true;
}

// Calls `each` with every process of /proc that can be read.
void each_process(const std::function<void(pid_t, const Entry &)> &each) {
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return;
    while (const dirent *found = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(found->d_name));
        Entry entry;
        if (pid > 0 && read_entry(pid, entry))
            each(pid, entry);
    }
    closedir(proc);
}

// Whether the chain of parents of `pid`, read now, leads to `ancestor`.
bool descends_from(pid_t ancestor, pid_t pid) {
    // A bounded walk: a chain read while processes come and go may loop.
    constexpr int kLongestChain = 4096;
    Entry entry;
    for (int steps = 0; steps < kLongestChain && pid > 1 && read_entry(pid, entry); ++steps) {
        if (entry.ended)
            return false;
        if (entry.parent == ancestor)
            return true;
        pid = entry.parent;
    }
    return false;
}

}  // namespace

std::vector<pid_t> live_descendants(pid_t ancestor) {
    std::map<pid_t, Entry> processes;
    each_process([&](pid_t pid, const Entry &entry) { processes.emplace(pid, entry); });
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

int open_descendant(pid_t ancestor, pid_t pid) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ENOSYS && descends_from(ancestor, pid) ? -2 : -1;
    // Open first, then checked: the pid named a descendant after the pidfd
    // held it, so the pidfd holds that descendant.
    if (!descends_from(ancestor, pid)) {
        close(pidfd);
        return -1;
    }
    return pidfd;
}

bool signal_through(int pidfd, int signal) {
    return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

bool alone_in_process_group(pid_t pid) {
    const pid_t group = getpgid(pid);
    bool alone = group > 0;
    each_process([&](pid_t other, const Entry &entry) {
        if (other != pid && entry.group == group && !entry.ended)
            alone = false;
    });
    return alone;
}

}  // namespace morvane::tools
