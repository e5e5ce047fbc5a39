// Threads and open descriptors of this process, as /proc lists them.
#pragma once

#include <dirent.h>

namespace morvane::proc {

inline int entries_of(const char *folder) {
    int count = 0;
    if (DIR *dir = opendir(folder); dir != nullptr) {
        while (dirent *entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

inline int thread_count() {
    return entries_of("/proc/self/task");
}

inline int descriptor_count() {
    return entries_of("/proc/self/fd");
}

}  // namespace morvane::proc
