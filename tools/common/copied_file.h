// A file's bytes copied into an open stream, with the side that failed told
// apart (a failed read names the source, a failed write the destination).
#pragma once

#include <cstdio>
#include <string>

namespace morvane::tools {

// How a copy ended: `error` is 0 when every byte of the source reached the
// stream, else the error of the first failure, which `in_source` says was
// opening or reading the source rather than writing to the stream.
struct CopyResult {
    int error = 0;
    bool in_source = false;
};

// Copies the whole file `from` into `to`, which stays open; a write that the
// stream keeps buffered can still fail at its flush or close
// (close_written()).
CopyResult copy_into(const std::string &from, std::FILE *to);

}  // namespace morvane::tools
