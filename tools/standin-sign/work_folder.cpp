// The work folder; see work_folder.h.
#include "work_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace morvane::standin_sign {

// Anonymous shared mapping: the state and path the forked signing writes stay readable by the tool
// even after the signing dies; placement new starts the atomic there.
WorkFolderNote *shared_note() {
    void *memory = mmap(nullptr, sizeof(WorkFolderNote), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    return new (memory) WorkFolderNote;
}

void release_note(WorkFolderNote *note) {
    if (note == nullptr)
        return;
    note->~WorkFolderNote();
    munmap(note, sizeof(WorkFolderNote));
}

bool make_work_folder(WorkFolderNote &note, const std::string &place) {
    // With place "/tmp" this gives "/tmp/morvane-pdf-test-XXXXXX", 28 characters; a place already
    // ending in '/' gets no second slash.
    const std::string pattern =
        place + (place.ends_with('/') ? "" : "/") + "morvane-pdf-test-XXXXXX";
    // The terminator needs a byte too, so a pattern of exactly PATH_MAX characters is refused.
    if (pattern.size() >= sizeof note.path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(note.path, pattern.c_str(), pattern.size() + 1);
    // mkdtemp tries each name in the buffer itself: killed while it makes
    // the folder, the signing leaves its name there.
    note.state.store(WorkFolderNote::kMaking);
    if (mkdtemp(note.path) == nullptr) {
        const int error = errno;
        // Back to kNone, so the tool's cleanup touches no name that mkdtemp was only trying.
        note.state.store(WorkFolderNote::kNone);
        errno = error;
        return false;
    }
    note.state.store(WorkFolderNote::kMade);
    return true;
}

void remove_work_folder(WorkFolderNote &note) {
    // Removal errors are ignored; kRemoved is noted regardless, so the tool never tries again.
    std::error_code ignored;
    std::filesystem::remove_all(note.path, ignored);
    note.state.store(WorkFolderNote::kRemoved);
}

void remove_left_work_folder(WorkFolderNote &note) {
    const int state = note.state.load();
    if (state == WorkFolderNote::kMade) {
        remove_work_folder(note);
    } else if (state == WorkFolderNote::kMaking) {
        rmdir(note.path);
        note.state.store(WorkFolderNote::kNone);
    }
}

}  // namespace morvane::standin_sign
