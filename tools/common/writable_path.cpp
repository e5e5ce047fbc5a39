#include "writable_path.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace morvane::tools {

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// Whether the kernel follows a link owned by `link_owner` in `folder`: in
// a sticky folder that all may write, only a link of the follower or of
// the folder's owner.
bool followed_in(const struct stat &folder, uid_t link_owner) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link_owner == geteuid() || link_owner == folder.st_uid;
}

}  // namespace

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    return path.substr(path.rfind('/') + 1);
}

int write_target(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < kMostLinks; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        struct stat folder;
        if (stat(folder_of(target).c_str(), &folder) != 0)
            return errno;
        if (!followed_in(folder, info.st_uid))
            return EACCES;
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) == sizeof link)
            return ENAMETOOLONG;
        const std::string next(link, static_cast<size_t>(length));
        target = next.starts_with('/') ? next : folder_of(target) + "/" + next;
    }
    return ELOOP;
}

bool may_replace_in(const struct stat &folder, const struct stat &file) {
    if ((folder.st_mode & S_ISVTX) == 0)
        return true;
    const uid_t user = geteuid();
    return user == 0 || user == file.st_uid || user == folder.st_uid;
}

bool regular_or_absent(const std::string &path, std::string &reason) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
}

bool writable(const std::string &path, std::string &reason) {
    struct stat info;
    const bool there = stat(path.c_str(), &info) == 0;
    if (there) {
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
    std::string target;
    if (const int error = write_target(path, target)) {
        reason = std::strerror(error);
        return false;
    }
    const std::string folder = folder_of(target);
    struct stat folder_info;
    if (stat(folder.c_str(), &folder_info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(folder_info.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat old;
    if (lstat(target.c_str(), &old) == 0 && !may_replace_in(folder_info, old)) {
        reason = std::strerror(EPERM);
        return false;
    }
    return true;
}

bool same_file(const std::string &first, const std::string &second) {
    struct stat one;
    struct stat other;
    const bool first_there = stat(first.c_str(), &one) == 0;
    const bool second_there = stat(second.c_str(), &other) == 0;
    if (first_there || second_there)
        return first_there && second_there && one.st_dev == other.st_dev &&
               one.st_ino == other.st_ino;
    std::string first_target;
    std::string second_target;
    if (write_target(first, first_target) != 0 || write_target(second, second_target) != 0 ||
        name_of(first_target) != name_of(second_target))
        return false;
    const std::unique_ptr<char, decltype(&free)> first_folder(
        realpath(folder_of(first_target).c_str(), nullptr), &free);
    const std::unique_ptr<char, decltype(&free)> second_folder(
        realpath(folder_of(second_target).c_str(), nullptr), &free);
    return first_folder && second_folder &&
           std::strcmp(first_folder.get(), second_folder.get()) == 0;
}

}  // namespace morvane::tools
