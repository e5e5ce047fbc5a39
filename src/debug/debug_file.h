// Files written by the debug module: the log file and the packet trace.
#pragma once

#include <cstdio>
#include <string>

namespace morvane::debug {

// Folder, the platform's separator and a file name ("%s%c%s").
std::string join_path(const char *folder, const char *name);

// Opens a file for writing, truncating it, with mode 0600. A symbolic link
// in the last component is refused. Null when the file cannot be opened.
FILE *open_private_file(const char *path);

}  // namespace morvane::debug
