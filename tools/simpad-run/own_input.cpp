// Files of the user's own; see own_input.h.
#include "own_input.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace morvane::simpad {

namespace {

// Whether the group `id` is this user's private group: its own group,
// named as the user, listing no member.
bool private_group(gid_t id) {
    // Only the effective group can count as the user's private group.
    if (id != getegid())
        return false;
    // One buffer, sized by the larger of the two sysconf hints (or 16384 when neither gives one),
    // serves both lookups in turn.
    const long most = std::max(sysconf(_SC_GETPW_R_SIZE_MAX), sysconf(_SC_GETGR_R_SIZE_MAX));
    std::vector<char> buffer(most > 0 ? static_cast<size_t>(most) : 16384);
    passwd user_entry;
    passwd *user = nullptr;
    if (getpwuid_r(geteuid(), &user_entry, buffer.data(), buffer.size(), &user) != 0 ||
        user == nullptr)
        return false;
    // The name is copied out before getgrgid_r reuses the buffer that the user entry's strings
    // point into.
    const std::string name = user->pw_name;
    group group_entry;
    group *found = nullptr;
    if (getgrgid_r(id, &group_entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    return name == found->gr_name && (found->gr_mem == nullptr || found->gr_mem[0] == nullptr);
}

}  // namespace

std::string not_own_input(const struct stat &info, const std::string &shown_path) {
    if (info.st_uid != geteuid())
        return shown_path + " belongs to another user";
    // A file writable by others is always refused. A group-writable file is refused unless its
    // group is private: 0664 with a private group passes, while 0666 does not.
    const bool others = (info.st_mode & S_IWOTH) != 0 ||
                        ((info.st_mode & S_IWGRP) != 0 && !private_group(info.st_gid));
    if (!others)
        return {};
    char mode[8];
    // Only the permission bits are shown, so a mode of 0100666 prints as "0666".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "others may write into " + shown_path + " (mode " + mode + ")";
}

}  // namespace morvane::simpad
