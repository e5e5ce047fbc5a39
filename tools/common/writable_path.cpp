/*
 * Answers, from stat and access checks alone, where output would land and whether it may be
 * written, never creating or opening anything for writing. writable() finds the landing folder and
 * name with find_output_place(), checks any entry already there, then the folder's own
 * permissions, then the sticky-folder rule in may_replace_in(). same_file() compares device and
 * inode, and when neither path exists it compares the new name and its folder instead.
 * regular_or_absent() follows links with stat().
 */
#include "writable_path.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "output_place.h"

namespace morvane::tools {

bool may_replace_in(const struct stat &folder, const struct stat &file) {
    // Without the sticky bit, any process that may write the folder may rename over any file in
    // it.
    if ((folder.st_mode & S_ISVTX) == 0)
        return true;
    const uid_t user = geteuid();
    return user == 0 || user == file.st_uid || user == folder.st_uid;
}

bool regular_or_absent(const std::string &path, std::string &reason) {
    struct stat info;
    // Any stat() failure, not only a missing name, answers true; a link to a FIFO is followed and
    // refused.
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
}

bool writable(const std::string &path, std::string &reason) {
    const auto refused = [&](int error) {
        reason = std::strerror(error);
        return false;
    };
    OutputPlace place;
    if (const int error = find_output_place(path, place))
        return refused(error);
    const int folder = place.folder();
    const char *name = place.name().c_str();
    struct stat old;
    // AT_SYMLINK_NOFOLLOW looks at the entry in the folder itself, since links were already
    // followed in finding the place.
    const bool there = fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (there) {
        if (S_ISDIR(old.st_mode))
            return refused(EISDIR);
        // AT_EACCESS checks with the effective IDs, the ones an open would use.
        if (faccessat(folder, name, W_OK, AT_EACCESS) != 0)
            return refused(errno);
    } else if (errno != ENOENT) {
        // A lookup failure other than a missing name refuses with that errno.
        return refused(errno);
    }
    struct stat folder_info;
    if (fstat(folder, &folder_info) != 0)
        return refused(errno);
    // Write and search on the folder itself are needed both to create the new file there and to
    // rename it over the old one.
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return refused(errno);
    // Only an existing file can be shielded by a sticky folder; a new name needs no such check.
    if (there && !may_replace_in(folder_info, old))
        return refused(EPERM);
    return true;
}

bool same_file(const std::string &first, const std::string &second) {
    struct stat one;
    struct stat other;
    const bool first_there = stat(first.c_str(), &one) == 0;
    const bool second_there = stat(second.c_str(), &other) == 0;
    // When either exists, both must, as one inode on one device, so a link and its target match.
    if (first_there || second_there)
        return first_there && second_there && one.st_dev == other.st_dev &&
               one.st_ino == other.st_ino;
    // Neither exists: they match only when both resolve to the same last name in the same folder,
    // the folders compared by device and inode.
    OutputPlace first_place;
    OutputPlace second_place;
    if (find_output_place(first, first_place) != 0 ||
        find_output_place(second, second_place) != 0 || first_place.name() != second_place.name() ||
        fstat(first_place.folder(), &one) != 0 || fstat(second_place.folder(), &other) != 0)
        return false;
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace morvane::tools
