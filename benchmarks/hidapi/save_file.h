// The copy of the figures that --save writes.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace morvane::bench {

// Empty when `file` can be written: an existing regular file that may be
// written, or a new one in an existing folder that may take it; else the
// reason. Looks only: nothing is made or changed.
std::string save_refusal(const std::string &file);

// Writes `file` anew with what `write` prints into it, checking every write
// and the close; empty when it is saved, else the reason (a file that this
// call made is then removed).
std::string save_file(const std::string &file, const std::function<void(std::FILE *)> &write);

}  // namespace morvane::bench
