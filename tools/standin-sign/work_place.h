// The folder the work folder goes into: TMPDIR, or /tmp where it is unset,
// checked before any work.
#pragma once

#include <optional>
#include <string>

namespace morvane::standin_sign {

struct WorkPlace {
    std::string folder;  // absolute
    bool given = false;  // named by TMPDIR
};

// The folder the work folder goes into, made absolute, when the signing can
// work there: a folder the tool may write into, whose path the plug-in can
// hand on to the capture application. Else nothing, the cause said on
// standard error (say_no_work_folder).
std::optional<WorkPlace> usable_work_place();

// Says on standard error that no work folder can be made in `place`, for
// `reason` (the tool's own text), in one line.
void say_no_work_folder(const WorkPlace &place, const std::string &reason);

}  // namespace morvane::standin_sign
