// The copy of the figures; see save_file.h.
#include "save_file.h"

#include "common/replaced_file.h"
#include "common/writable_path.h"

namespace morvane::bench {

std::string save_refusal(const std::string &file) {
    std::string reason;
    if (!tools::regular_or_absent(file, reason) || !tools::writable(file, reason))
        return reason;
    return "";
}

std::string save_file(const std::string &file, const std::function<void(std::FILE *)> &write) {
    std::string reason;
    if (!tools::regular_or_absent(file, reason))
        return reason;
    // A failed write marks the stream, which the close reports.
    const int error = tools::replace_file(file, [&](std::FILE *out) {
        write(out);
        return true;
    });
    return error == 0 ? "" : tools::replace_failure(error);
}

}  // namespace morvane::bench
