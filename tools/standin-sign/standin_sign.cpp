// standin-sign: signs a sample document as the PDF host would, with the
// real plug-in and the stand-in capture application, and writes the PDF
// and (with pdftoppm) its picture.
//
//   standin-sign [--filled] OUT.pdf [OUT.png]
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/child_run.h"
#include "common/shown_text.h"
#include "common/writable_path.h"
#include "signing.h"
#include "work_folder.h"
#include "work_place.h"

using morvane::standin_sign::WorkFolderNote;
using morvane::standin_sign::WorkPlace;
using morvane::tools::shown;

namespace {

// How long the signing has to end after a signal passed on to it.
constexpr std::chrono::seconds kGrace{5};

constexpr const char *kUsage = "usage: standin-sign [--filled] OUT.pdf [OUT.png]\n";

void help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Signs a sample document as the PDF host would, with the real plug-in and the\n"
        "stand-in capture application, writes the signed document to OUT.pdf and, with\n"
        "OUT.png, a picture of its page (made by pdftoppm). A document name not ending\n"
        "in .pdf, a picture name not ending in .png, two names of one file and an output\n"
        "that is there but no regular file are refused. An output written over is\n"
        "replaced by a new file only once its new content is whole, so other hard links\n"
        "to the old file keep the old content. The work is done in a folder made\n"
        "in TMPDIR (/tmp where it is unset) and removed at the end, also when the\n"
        "signing is interrupted or standin-sign is killed. A TMPDIR that is no folder\n"
        "standin-sign may write into, or whose path holds a backslash, a control\n"
        "character or '.exe' (the plug-in could not start the capture application from\n"
        "there), is refused before any work.\n"
        "\n"
        "  --filled   the capture application answers with a signature on a filled\n"
        "             background with a coloured text\n"
        "  --help     show this text\n"
        "\n"
        "The signing runs as a job of its own: at a terminal it is the foreground job\n"
        "(Ctrl-C and Ctrl-Z reach it, and standin-sign stops and goes on with it).\n"
        "SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to standin-sign (or to its process\n"
        "group) is passed on once to the signing, which is killed when it has not\n"
        "ended 5 seconds later; a signal ignored when standin-sign started stays\n"
        "ignored. A stopped signing writes nothing more, and an output being written\n"
        "is left as it was. Every process the signing started is ended with it; when\n"
        "standin-sign itself is killed, the signing is told by the system and ends too.\n"
        "\n"
        "The exit status is 0 when both files were written, 1 when signing or writing\n"
        "failed (the cause is printed), 2 for a mistake in the arguments, an output\n"
        "that is no regular file or a TMPDIR that takes no work folder; a signing\n"
        "ended by a signal (also one passed on) ends standin-sign by that signal (a\n"
        "shell shows 128 and its number).\n",
        stdout);
}

// Whether a file can be written at `path`; false with the cause printed.
bool can_write(const std::string &path) {
    std::string reason;
    if (morvane::tools::writable(path, reason))
        return true;
    std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", shown(path).c_str(),
                 reason.c_str());
    return false;
}

// Whether `path` is no file yet or a regular one, the only kind written
// over; false with the cause printed.
bool regular_or_absent(const std::string &path) {
    std::string reason;
    if (morvane::tools::regular_or_absent(path, reason))
        return true;
    std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", shown(path).c_str(),
                 reason.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    bool filled = false;
    std::vector<std::string> files;
    for (int arg = 1; arg < argc; ++arg) {
        const std::string word = argv[arg];
        if (word == "--help" || word == "-h") {
            help();
            return 0;
        }
        if (word == "--filled") {
            filled = true;
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "standin-sign: unknown option %s\n%s", shown(word).c_str(),
                         kUsage);
            return 2;
        } else {
            files.push_back(word);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (files.size() > 2) {
        std::fprintf(stderr, "standin-sign: unexpected argument: %s\n%s", shown(files[2]).c_str(),
                     kUsage);
        return 2;
    }
    const std::string pdf = files[0];
    const std::string png = files.size() == 2 ? files[1] : "";
    if (!pdf.ends_with(".pdf")) {
        std::fprintf(stderr,
                     "standin-sign: the signed document is saved as PDF: its file name ends in "
                     ".pdf, not '%s'\n%s",
                     shown(pdf).c_str(), kUsage);
        return 2;
    }
    if (files.size() == 2 && !png.ends_with(".png")) {
        std::fprintf(stderr,
                     "standin-sign: the picture of the page is saved as PNG: its file name ends "
                     "in .png, not '%s'\n%s",
                     shown(png).c_str(), kUsage);
        return 2;
    }
    // Only a regular file is written over: a FIFO would hold the signing
    // until someone read it, and a device is nobody's document.
    if (!regular_or_absent(pdf) || (!png.empty() && !regular_or_absent(png)))
        return 2;
    // pdftoppm reads the document it would overwrite.
    if (!png.empty() && morvane::tools::same_file(pdf, png)) {
        std::fprintf(stderr,
                     "standin-sign: %s and %s name one file: the picture would overwrite the "
                     "document\n%s",
                     shown(pdf).c_str(), shown(png).c_str(), kUsage);
        return 2;
    }
    // Where the work is done, before any of it.
    const std::optional<WorkPlace> place = morvane::standin_sign::usable_work_place();
    if (!place)
        return 2;
    // Both outputs are checked before either is written.
    if (!can_write(pdf) || (!png.empty() && !can_write(png)))
        return 1;

    // The signing runs as a job of its own; it makes the work folder and
    // removes it however the run ends.
    morvane::tools::ChildRun run(kGrace);
    WorkFolderNote *note = morvane::standin_sign::shared_note();
    int error = note == nullptr ? errno : 0;
    if (note != nullptr) {
        const morvane::standin_sign::Signing signing{*place, note, pdf, png, filled, run.watched()};
        error = run.start([&] { return morvane::standin_sign::sign_sample(signing); });
        if (error == 0) {
            run.wait();
            run.end_descendants();
        }
        // What a signing killed itself left.
        morvane::standin_sign::remove_left_work_folder(*note);
        morvane::standin_sign::release_note(note);
    }
    if (error != 0) {
        std::fprintf(stderr, "standin-sign: cannot start the signing: %s\n", std::strerror(error));
        return 1;
    }
    const morvane::tools::ChildRun::End end = run.end();
    // A signing stopped by a stopping signal (Ctrl-C at a terminal reaches
    // it alone) says nothing more; one that died otherwise says so.
    if (end.signal != 0 && !run.interrupted() && sigismember(&run.watched(), end.signal) != 1)
        std::fprintf(stderr, "standin-sign: the signing ended with signal %d (%s)\n", end.signal,
                     strsignal(end.signal));
    run.finish(end);
}
