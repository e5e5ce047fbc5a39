// The copy of the figures; see save_file.h.
#include "save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../../tools/common/writable_path.h"
#include "../../tools/common/written_stream.h"

namespace morvane::bench {

namespace {

// The error of the call that just failed.
int failure() {
    return errno != 0 ? errno : EIO;
}

}  // namespace

std::string save_refusal(const std::string &file) {
    struct stat found {};
    if (stat(file.c_str(), &found) == 0 && !S_ISDIR(found.st_mode) && !S_ISREG(found.st_mode))
        return "not a regular file";
    std::string reason;
    return tools::writable(file, reason) ? "" : reason;
}

std::string save_file(const std::string &file, const std::function<void(std::FILE *)> &write) {
    // Made here, or an existing file written anew.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST)
        fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    std::FILE *out = fdopen(fd, "w");
    if (out == nullptr) {
        const int error = failure();
        close(fd);
        if (made)
            unlink(file.c_str());
        return std::strerror(error);
    }
    errno = 0;
    write(out);
    const int error = tools::close_written(out);
    if (error == 0)
        return "";
    if (made)
        unlink(file.c_str());
    return std::strerror(error);
}

}  // namespace morvane::bench
