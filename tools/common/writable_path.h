// Whether a tool may write a file at a path, found before any work starts.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace morvane::tools {

// Whether a file can be written at `path`: it is opened for writing without
// being changed, and removed again when it did not exist. `reason` says why
// not.
inline bool writable(const std::string &path, std::string &reason) {
    struct stat info;
    const bool existed = stat(path.c_str(), &info) == 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    if (!existed)
        unlink(path.c_str());
    return true;
}

}  // namespace morvane::tools
