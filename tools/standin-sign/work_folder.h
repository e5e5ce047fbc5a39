// The work folder: made and removed by the signing, so that it goes however
// the tool ends (also killed at any moment); what the signing did with it
// is noted in memory shared with the tool, which removes a folder that a
// signing killed itself left.
#pragma once

#include <limits.h>

#include <atomic>
#include <string>

namespace morvane::standin_sign {

struct WorkFolderNote {
    enum State : int { kNone, kMaking, kMade, kRemoved };
    std::atomic<int> state{kNone};
    char path[PATH_MAX] = {};  // the folder, or the name being tried while making
};

// A note in memory shared with the children forked later; nullptr (errno
// set) when it cannot be mapped. Release it with release_note().
WorkFolderNote *shared_note();
void release_note(WorkFolderNote *note);

// In the signing: makes the work folder, morvane-pdf-test- and six random
// characters in `place` (an absolute folder), noting it; false with errno
// set when it cannot.
bool make_work_folder(WorkFolderNote &note, const std::string &place);

// In the signing: removes the work folder with everything in it, noting so.
void remove_work_folder(WorkFolderNote &note);

// In the tool, once the signing and every process it started have ended:
// removes a folder the signing made and did not remove (one it was making
// only when it is empty: the name may have been another's).
void remove_left_work_folder(WorkFolderNote &note);

}  // namespace morvane::standin_sign
