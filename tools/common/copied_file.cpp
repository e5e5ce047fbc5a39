/*
 * Copies a file into an already open stream in 64 KiB chunks, reporting whether opening or reading
 * the source failed or writing failed.
 */
#include "copied_file.h"

#include <cerrno>

namespace morvane::tools {

CopyResult copy_into(const std::string &from, std::FILE *to) {
    // A failed call that left errno at 0 still reports EIO rather than success.
    const auto failure = [] { return errno != 0 ? errno : EIO; };
    std::FILE *in = std::fopen(from.c_str(), "rb");
    if (in == nullptr)
        return {failure(), true};
    CopyResult result;
    char buffer[1 << 16];
    errno = 0;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        // Zero bytes means end of file or a read error, and only ferror tells them apart.
        if (got == 0) {
            if (std::ferror(in))
                result = {failure(), true};
            break;
        }
        if (std::fwrite(buffer, 1, got, to) != got) {
            result = {failure(), false};
            break;
        }
    }
    std::fclose(in);
    return result;
}

}  // namespace morvane::tools
