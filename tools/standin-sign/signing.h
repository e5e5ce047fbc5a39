// The signing itself: the sample document signed through the real plug-in
// and the stand-in capture application, written out, and its picture made.
#pragma once

#include <signal.h>

#include <string>

#include "work_folder.h"
#include "work_place.h"

namespace morvane::standin_sign {

struct Signing {
    WorkPlace place;       // where the work folder is made
    WorkFolderNote *note;  // the work folder, shared with the tool
    std::string document;  // OUT.pdf
    std::string picture;   // OUT.png, or empty for none
    bool filled = false;   // the capture answers on a filled background
    sigset_t stops{};      // the signals that stop the signing
};

// Signs as `signing` says, every failure said on standard error in one line;
// gives the exit status: 0 when the files were written, 2 when no work
// folder could be made, else 1. Runs in a child of the tool
// (common/child_run.h); makes the work folder and removes it at its end,
// however it ends but killed (the tool then removes it, see work_folder.h). A signal of `stops`
// (one the tool passed on to the signing's whole group, or the one the kernel sends when the tool
// dies) stops the signing: nothing more is written (an output being written is left as it was, with
// no new file beside it), and the signing ends by that signal. When the tool is gone, the signing
// ends its group too.
int sign_sample(const Signing &signing);

}  // namespace morvane::standin_sign
