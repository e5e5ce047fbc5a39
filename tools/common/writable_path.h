// Where a tool's output file goes, and whether it may be written there,
// found before any work starts without changing anything.
#pragma once

#include <sys/stat.h>

#include <string>

namespace morvane::tools {

// Whether the rename of a new file over `file`, in `folder`, is allowed for
// this process: in a sticky folder only the file's owner, the folder's
// owner or a privileged process may replace a file.
bool may_replace_in(const struct stat &folder, const struct stat &file);

// Whether `path` is no file at all yet or a regular one (its links
// followed): the only kind a tool reads as its input or writes over. A FIFO
// would hold the tool until someone came to its other end, and a device or
// a socket is nobody's document. `reason` says why not.
bool regular_or_absent(const std::string &path, std::string &reason);

// Whether a file can be written at `path`: the folder a write lands in
// is found, its links followed where the kernel would follow them
// (find_output_place()), an existing file there may be written by this
// process, the folder takes a new file, which is made there and renamed
// over the old one (replace_file), and that rename is allowed
// (may_replace_in()). Nothing is created, opened for writing or removed.
// `reason` says why not.
bool writable(const std::string &path, std::string &reason);

// Whether writes to `first` and `second` reach one file: the same file
// when either exists, else the same new name in the same folder.
bool same_file(const std::string &first, const std::string &second);

}  // namespace morvane::tools
