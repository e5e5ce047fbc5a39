// Where a tool's output file goes, and whether it may be written there,
// found before any work starts without changing anything.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace morvane::tools {

// The folder part of `path` ("." for a bare name).
inline std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a write to `path` creates or replaces: `path` itself, or the
// name its symbolic links lead to, as a write follows them.
inline std::string write_target(const std::string &path) {
    std::string target = path;
    // As many links as the system follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) == sizeof link)
            return target;
        const std::string next(link, static_cast<size_t>(length));
        target = next.starts_with('/') ? next : folder_of(target) + "/" + next;
    }
    return target;
}

// Whether `path` is no file at all yet or a regular one (its links
// followed): the only kind a tool reads as its input or writes over. A FIFO
// would hold the tool until someone came to its other end, and a device or
// a socket is nobody's document. `reason` says why not.
inline bool regular_or_absent(const std::string &path, std::string &reason) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
}

// Whether a file can be written at `path`: an existing one may be written
// by this process, and the folder of the file it leads to (through its
// links, dangling or not) takes a new file, which is made there and renamed
// over the old one (replace_file). Nothing is created, opened or removed.
// `reason` says why not.
inline bool writable(const std::string &path, std::string &reason) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = std::strerror(EISDIR);
            return false;
        }
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = std::strerror(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    }
    const std::string folder = folder_of(write_target(path));
    if (stat(folder.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Whether writes to `first` and `second` reach one file: the same file
// when both exist, else the same new name in the same folder.
inline bool same_file(const std::string &first, const std::string &second) {
    struct stat one;
    struct stat other;
    const bool first_there = stat(first.c_str(), &one) == 0;
    const bool second_there = stat(second.c_str(), &other) == 0;
    if (first_there || second_there)
        return first_there && second_there && one.st_dev == other.st_dev &&
               one.st_ino == other.st_ino;
    const std::string first_target = write_target(first);
    const std::string second_target = write_target(second);
    const auto name_of = [](const std::string &path) { return path.substr(path.rfind('/') + 1); };
    if (name_of(first_target) != name_of(second_target))
        return false;
    const std::unique_ptr<char, decltype(&free)> first_folder(
        realpath(folder_of(first_target).c_str(), nullptr), &free);
    const std::unique_ptr<char, decltype(&free)> second_folder(
        realpath(folder_of(second_target).c_str(), nullptr), &free);
    return first_folder && second_folder &&
           std::strcmp(first_folder.get(), second_folder.get()) == 0;
}

}  // namespace morvane::tools
