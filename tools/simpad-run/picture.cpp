// The display picture; see picture.h.
#include "picture.h"

#include <errno.h>
#include <signal.h>

#include <cstdio>

#include "common/output_place.h"
#include "common/replaced_file.h"
#include "common/shown_text.h"
#include "common/writable_path.h"
#include "sim/sim_display.h"
#include "sim/sim_signer_view.h"
#include "support/png_writer.h"

namespace morvane::simpad {

namespace {

// Says that `path` names no regular file; false when it does not.
bool regular_or_said(const std::string &path) {
    std::string reason;
    if (tools::regular_or_absent(path, reason))
        return true;
    std::fprintf(stderr,
                 "simpad-run: %s is not a regular file; --save-display saves the picture into "
                 "one\n",
                 tools::shown(path).c_str());
    return false;
}

void cannot_write(const std::string &path, const std::string &reason) {
    std::fprintf(stderr, "simpad-run: cannot write %s: %s\n", tools::shown(path).c_str(),
                 reason.c_str());
}

// Whether `path` leads into /dev or /sys, which the testbed's preload takes
// over by name while simpad-run runs: a picture saved there by its name
// would go into the testbed and be removed with it. (The save itself goes
// around the preload, into the system's own folders, which hold no picture
// either.) A folder in /dev that the testbed does not make, such as
// /dev/shm, is the system's own throughout, and takes the picture.
bool in_simulated_folders(const std::string &path) {
    tools::OutputPlace place;
    if (tools::find_output_place(path, place) != 0)
        return false;
    const std::string &folder = place.folder_path();
    return folder == "/dev" || folder == "/sys" || folder.starts_with("/sys/");
}

}  // namespace

bool picture_path_usable(const std::string &path) {
    if (!regular_or_said(path))
        return false;
    if (in_simulated_folders(path)) {
        cannot_write(path,
                     "the simulated pads take /dev and /sys while the program runs; save the "
                     "picture outside them");
        return false;
    }
    std::string reason;
    if (tools::writable(path, reason))
        return true;
    cannot_write(path, reason);
    return false;
}

bool save_picture(sim::SimPad &pad, const std::string &path, const std::function<bool()> &go_on) {
    if (!regular_or_said(path))
        return false;
    const sim::ScreenBitmap picture(sim::signer_view(pad));
    // A write past the file-size limit then fails, and is said, instead of
    // ending simpad-run with the new file left beside the old one. The
    // program has ended: nothing started later takes this over.
    signal(SIGXFSZ, SIG_IGN);
    const int error = tools::replace_file(
        path, [&](std::FILE *file) { return morvane_test::write_png(picture.bitmap(), file, 4); },
        go_on);
    const bool stopped = error == EINTR && !go_on();
    if (error != 0 && !stopped) {
        cannot_write(path, tools::replace_failure(error));
        return false;
    }
    return true;
}

}  // namespace morvane::simpad
