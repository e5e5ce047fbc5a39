// Where a tool's output file goes, and whether it may be written there,
// found before any work starts without changing anything.
#pragma once

#include <sys/stat.h>

#include <string>

namespace morvane::tools {

// The folder part of `path` ("." for a bare name).
std::string folder_of(const std::string &path);

// The last part of `path`, after its last '/'.
std::string name_of(const std::string &path);

// Sets `target` to the name a write to `path` creates or replaces: `path`
// itself, or the name its symbolic links lead to, as a write follows them.
// A link is followed only where the kernel would follow it: in a sticky
// folder that all may write (/tmp), only a link of this user (its
// effective id) or of the folder's owner, so that a link another user
// planted there leads nowhere. Gives 0, EACCES for such a link, or ELOOP
// past as many links as the system follows in one path.
int write_target(const std::string &path, std::string &target);

// Whether the rename of a new file over `file`, in `folder`, is allowed for
// this process: in a sticky folder only the file's owner, the folder's
// owner or a privileged process may replace a file.
bool may_replace_in(const struct stat &folder, const struct stat &file);

// Whether `path` is no file at all yet or a regular one (its links
// followed): the only kind a tool reads as its input or writes over. A FIFO
// would hold the tool until someone came to its other end, and a device or
// a socket is nobody's document. `reason` says why not.
bool regular_or_absent(const std::string &path, std::string &reason);

// Whether a file can be written at `path`: an existing one may be written
// by this process, the folder of the file it leads to (through its links,
// dangling or not, followed as write_target() does) takes a new file, which
// is made there and renamed over the old one (replace_file), and that
// rename is allowed (may_replace_in()). Nothing is created, opened or
// removed. `reason` says why not.
bool writable(const std::string &path, std::string &reason);

// Whether writes to `first` and `second` reach one file: the same file
// when both exist, else the same new name in the same folder.
bool same_file(const std::string &first, const std::string &second);

}  // namespace morvane::tools
