// The end of a file written through a stdio stream, with every failure seen.
#pragma once

#include <cerrno>
#include <cstdio>

namespace morvane::tools {

// Flushes and closes `stream`, which is closed either way, and gives 0 when
// every byte reached the file, or else the error of the first failure: a
// write already marked on the stream, the flush, or the close. A full disk
// may only show in the last two, where the stream kept the last bytes.
// Set errno to 0 before writing, so that a marked write's error is its own.
inline int close_written(std::FILE *stream) {
    const auto failure = [] { return errno != 0 ? errno : EIO; };
    int error = std::ferror(stream) ? failure() : 0;
    if (std::fflush(stream) != 0 && error == 0)
        error = failure();
    if (std::fclose(stream) != 0 && error == 0)
        error = failure();
    return error;
}

}  // namespace morvane::tools
