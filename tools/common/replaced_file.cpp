#include "replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "output_place.h"
#include "written_stream.h"

namespace morvane::tools {

namespace {

// The error for a name that holds something replace_file() does not replace.
int not_regular(const struct stat &info) {
    return S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
}

// The process's file-creation mask, read without changing it where the
// system tells it (a change would race with other threads' creates).
mode_t current_umask() {
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Makes what was renamed in `folder` (held only as a place) last through a
// crash; 0 or errno. A folder this process may write but not list cannot
// be opened to be synced, and is not.
int sync_folder(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

// The new file beside the output, under a short name of its own; removed
// when it goes unless it took the output's place.
class NewFile {
  public:
    explicit NewFile(int folder) : folder_(folder) {}
    ~NewFile() {
        if (stream_ != nullptr)
            std::fclose(stream_);
        if (!name_.empty())
            unlinkat(folder_, name_.c_str(), 0);
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Makes the file, private to this user; 0 or errno.
    int create() {
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".~";
            for (int letter = 0; letter < 6; ++letter) name += kLetters[pick(random)];
            const int fd = openat(folder_, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return errno;
            name_ = name;
            stream_ = fdopen(fd, "wb");
            if (stream_ == nullptr) {
                const int error = errno;
                close(fd);
                return error;
            }
            return 0;
        }
        return EEXIST;
    }

    std::FILE *stream() const { return stream_; }
    const std::string &name() const { return name_; }

    // Gives the file the old one's group, owner and mode (`old`, or none
    // for a new output) as far as this process may, puts it on the disk and
    // closes it; 0 or the error of the first failure.
    int finish(const struct stat *old) {
        const int fd = fileno(stream_);
        int error = std::fflush(stream_) == 0 ? 0 : errno;
        mode_t mode = 0666 & ~current_umask();
        if (error == 0 && old != nullptr) {
            mode = old->st_mode & 07777;
            if (fchown(fd, old->st_uid, old->st_gid) != 0) {
                // Only a privileged process gives a file away: the writer
                // keeps it, and its group where the writer is a member.
                if (errno != EPERM)
                    error = errno;
                else if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0 && errno != EPERM)
                    error = errno;
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
            }
        }
        if (error == 0 && fchmod(fd, mode) != 0)
            error = errno;
        if (error == 0 && fsync(fd) != 0)
            error = errno;
        if (error != 0)
            errno = error;
        const int close_error = close_written(stream_);
        stream_ = nullptr;
        return error != 0 ? error : close_error;
    }

    // The file took the output's place: it is no longer removed.
    void placed() { name_.clear(); }

  private:
    const int folder_;
    std::FILE *stream_ = nullptr;
    std::string name_;
};

}  // namespace

int replace_file(const std::string &path, const std::function<bool(std::FILE *)> &write,
                 const std::function<bool()> &going_on) {
    const auto stopped = [&] { return going_on && !going_on(); };
    // The folder is found once, and every later step works in it: a link
    // planted on the path meanwhile leads the write nowhere else.
    OutputPlace place;
    if (const int error = find_output_place(path, place))
        return error;
    const int folder = place.folder();
    const char *name = place.name().c_str();
    struct stat old;
    const bool replacing = fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT)
        return errno;
    if (replacing && !S_ISREG(old.st_mode))
        return not_regular(old);

    NewFile fresh(folder);
    if (const int error = fresh.create())
        return error;
    errno = 0;
    if (!write(fresh.stream()))
        return errno != 0 ? errno : EIO;
    if (stopped())
        return EINTR;
    if (const int error = fresh.finish(replacing ? &old : nullptr))
        return error;
    // The name may have become something else while the file was written
    // (a FIFO, a device, a link): only a regular file or nothing is replaced.
    // Between this look and the rename a window remains that no call closes.
    struct stat now;
    if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(now.st_mode))
            return not_regular(now);
    } else if (errno != ENOENT) {
        return errno;
    }
    if (stopped())
        return EINTR;
    if (renameat(folder, fresh.name().c_str(), folder, name) != 0)
        return errno;
    fresh.placed();
    return sync_folder(folder);
}

std::string replace_failure(int error) {
    return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

}  // namespace morvane::tools
