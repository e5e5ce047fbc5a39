// The signing itself: the sample document signed through the real plug-in
// and the stand-in capture application, written out, and its picture made.
#pragma once

#include <string>

namespace morvane::standin_sign {

struct Signing {
    std::string folder;    // the work folder, made and removed by the caller
    std::string document;  // OUT.pdf
    std::string picture;   // OUT.png, or empty for none
    bool filled = false;   // the capture answers on a filled background
};

// Signs as `signing` says, every failure said on standard error in one line;
// gives the exit status: 0 when the files were written, else 1.
int sign_sample(const Signing &signing);

}  // namespace morvane::standin_sign
