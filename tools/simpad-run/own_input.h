// Whether a file that drives the pads (the control FIFO, a playback file)
// is the user's own: a file another user owns or may write would let that
// user send the pads input of theirs (a FIFO in /tmp made by someone else,
// under the name a recipe gives, is the way in).
#pragma once

#include <sys/stat.h>

#include <string>

namespace morvane::simpad {

// Empty when `info` (the file opened) belongs to this user (its effective
// id) and no other user may write it; else why not, naming the file as
// `shown_path`: "PATH belongs to another user" or "others may write into
// PATH (mode 0622)". A file its group may write is the user's alone where
// the group is the user's private one (of the user's name, with no other
// member, the user's own group: what a umask of 002 leaves files
// writable by).
std::string not_own_input(const struct stat &info, const std::string &shown_path);

}  // namespace morvane::simpad
