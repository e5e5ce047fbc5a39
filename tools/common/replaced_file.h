// A tool's output file written so that a failure never leaves it cut: the
// bytes go into a new file beside it, which takes its place by a rename
// only once every write, the sync and the close have succeeded. Other hard
// links to the old file keep the old content.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace morvane::tools {

// What replace_file() gives when the name it would replace became something
// other than a regular file while the file was written (a FIFO, a device, a
// folder, a symbolic link): no errno tells that.
inline constexpr int kNotRegularFile = -1;

// Writes the file `path` leads to (through its symbolic links, where
// find_output_place() follows them, so a link keeps leading to it) anew
// with what `write` puts into the stream. Its folder is found once and
// held: every later step works in it, whatever is planted on the path
// meanwhile. The new file is made under a short name in that folder,
// private (0600) while it is written; then it is synced, takes the old
// file's group (where this process may give it, as a member of that group)
// and owner (where it may: a privileged process; else the writer owns it,
// without the old file's set-user-id and set-group-id bits) and permission
// bits (a file that was not there gets 0666 less the umask, as a plain
// create does), and is renamed over the old name, whose folder is then
// synced. The name is replaced only while it is a regular file or nothing,
// as close to the rename as it can be checked. `write` answers false when
// it failed on its own, with errno telling why, or throws. `going_on`, when
// given, is asked after the write and again just before the rename: once
// it answers false (the tool is being stopped), nothing is replaced and
// EINTR is given. Gives 0 when the file is replaced, else the error of the
// first failure (kNotRegularFile, or an errno): the new file is then gone,
// on every way out, a throw of `write` included.
int replace_file(const std::string &path, const std::function<bool(std::FILE *)> &write,
                 const std::function<bool()> &going_on = {});

// The text of an error replace_file() gave, as a message says it.
std::string replace_failure(int error);

}  // namespace morvane::tools
