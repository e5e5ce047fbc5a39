// A tool's output file written so that a failure never leaves it cut: the
// bytes go into a new file beside it, which takes its place by a rename
// only once every write and the close have succeeded.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "writable_path.h"
#include "written_stream.h"

namespace morvane::tools {

// Writes the file `path` leads to (through its symbolic links, so a link
// keeps leading to it) anew with what `write` puts into the stream. The new
// file is made in the same folder and renamed over the old one when it is
// whole, so a failed write leaves an old file as it was. It takes the old
// file's permission bits (and, where this process may, its owner); a file
// that was not there gets 0666 less the umask, as a plain create does.
// `write` answers false when it failed on its own, with errno telling why.
// Gives 0 when the file is replaced, else the error of the first failure;
// the new file is then gone.
inline int replace_file(const std::string &path, const std::function<bool(std::FILE *)> &write) {
    const std::string target = write_target(path);
    const std::string folder = folder_of(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    struct stat old {};
    const bool replacing = stat(target.c_str(), &old) == 0;

    std::random_device random;
    std::string fresh;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fresh = folder + "/." + name + ".new-" + std::to_string(random() % 1000000000u);
        fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    const auto give_up = [&](int error) {
        unlink(fresh.c_str());
        return error != 0 ? error : EIO;
    };
    if (replacing) {
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            close(fd);
            return give_up(error);
        }
        // Only a privileged process can give the file away; others keep it.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            const int error = errno;
            close(fd);
            return give_up(error);
        }
    }
    std::FILE *stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        return give_up(error);
    }
    errno = 0;
    const bool written = write(stream);
    const int write_error = errno;
    const int close_error = close_written(stream);
    if (!written)
        return give_up(write_error);
    if (close_error != 0)
        return give_up(close_error);
    if (rename(fresh.c_str(), target.c_str()) != 0)
        return give_up(errno);
    return 0;
}

}  // namespace morvane::tools
