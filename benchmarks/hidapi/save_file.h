// The copy of the figures that --save writes.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace morvane::bench {

// Empty when `file` can be saved: no file yet, or an existing regular file
// that may be written, in a folder (at the end of its symbolic links, if
// any) that takes a new file; else the reason. Looks only: nothing is made
// or changed.
std::string save_refusal(const std::string &file);

// Writes `file` anew with what `write` prints into it, through its symbolic
// links: the figures go into a new file beside it, which takes its place
// only when every write and the close succeeded, so a failed save leaves an
// old file whole. A path that is there but no regular file is not touched.
// Empty when it is saved, else the reason.
std::string save_file(const std::string &file, const std::function<void(std::FILE *)> &write);

}  // namespace morvane::bench
