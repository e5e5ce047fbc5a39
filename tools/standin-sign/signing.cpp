#include "signing.h"

#include <signal.h>
#include <stdlib.h>

#include <qpdf/QPDFSystemError.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "common/child_run.h"
#include "common/copied_file.h"
#include "common/replaced_file.h"
#include "common/shown_text.h"
#include "run_program.h"
#include "standin_host.h"
#include "standin_objects.h"
#include "test_support.h"

namespace morvane::standin_sign {

namespace {

using morvane::tools::shown;
using namespace morvane::pdf;
using namespace morvane::pdf::standin;

// Why `failure` (the exception being handled) happened, as a message says it.
std::string reason_of(const std::exception &failure) {
    if (const auto *system = dynamic_cast<const std::system_error *>(&failure))
        return system->code().message();
    if (const auto *qpdf = dynamic_cast<const QPDFSystemError *>(&failure))
        return std::strerror(qpdf->getErrno());
    return failure.what();
}

// The work folder, once made.
std::string folder_of(const Signing &signing) {
    return signing.note->path;
}

// Puts the capture application and its properties file into the work
// folder and points the plug-in there; false with the cause printed.
bool prepare(const Signing &signing) {
    const std::string folder = folder_of(signing);
    try {
        setenv("TMPDIR", folder.c_str(), 1);
        setenv("STANDIN_CAPTURE_MODE", signing.filled ? "filled" : "write", 1);
        use_properties_for(folder + "/appdata", install_capture_app(folder + "/apps"));
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "standin-sign: cannot prepare the work folder %s: %s\n",
                     shown(folder).c_str(), shown(reason_of(e)).c_str());
    }
    return false;
}

// The signal that stopped the signing, else 0.
volatile sig_atomic_t stopped_by = 0;

void on_stop(int signal) {
    if (stopped_by != 0)
        return;
    stopped_by = signal;
    // A tool that passes a signal on sends it to the whole group; one that
    // died told the signing alone.
    if (morvane::tools::tool_lost())
        kill(0, signal);
}

// Stops the signing on the signals of `stops`, which it takes as they come.
void take_stops(const sigset_t &stops) {
    struct sigaction action {};
    action.sa_handler = on_stop;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&stops, signal) == 1)
            sigaction(signal, &action, nullptr);
}

bool going_on() {
    return stopped_by == 0;
}

// Writes the signed document; false (the cause printed) when it cannot be
// written, an old document then left as it was.
bool write_document(PdfDocument &doc, const std::string &path) {
    try {
        doc.write(path, going_on);
        return true;
    } catch (const std::exception &e) {
        if (!going_on())
            return false;
        std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", shown(path).c_str(),
                     shown(reason_of(e)).c_str());
    }
    return false;
}

// Signs the sample document and writes it; false with the cause printed.
bool sign_document(const Signing &signing) {
    Host host;
    host.load(MORVANE_PDF_PLUGIN_PATH);
    if (!host.start()) {
        std::fputs("standin-sign: the plug-in did not start\n", stderr);
        return false;
    }
    bool written = false;
    {
        PdfDocument doc;
        CosObj appearance{};
        const std::int32_t answer = sign_field(host, doc, nullptr, &appearance);
        if (!going_on()) {
            // The capture application was stopped too: its answer tells nothing.
        } else if (answer != 1) {
            std::fprintf(stderr, "standin-sign: the plug-in answered %d\n", answer);
        } else {
            doc.set_appearance(appearance);
            written = write_document(doc, signing.document);
        }
    }
    host.unload();
    return written;
}

// Makes the picture of the document's page in the work folder and puts it
// in place; false with the cause printed.
bool make_picture(const Signing &signing) {
    // pdftoppm adds ".png" to the name it is given.
    const std::string made = folder_of(signing) + "/page";
    const int made_status =
        run_program({"pdftoppm", "-r", "72", "-png", "-singlefile", signing.document, made});
    if (!going_on())
        return false;
    if (made_status != 0) {
        std::fputs("standin-sign: pdftoppm failed\n", stderr);
        return false;
    }
    const int error = morvane::tools::replace_file(
        signing.picture,
        [&](std::FILE *to) {
            const morvane::tools::CopyResult copied = morvane::tools::copy_into(made + ".png", to);
            errno = copied.error;
            return copied.error == 0;
        },
        going_on);
    if (!going_on())
        return false;
    if (error != 0) {
        std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", shown(signing.picture).c_str(),
                     tools::replace_failure(error).c_str());
        return false;
    }
    return true;
}

// Signs, writes the document and makes the picture; false with the cause
// printed.
bool sign_and_write(const Signing &signing) {
    if (!prepare(signing) || !going_on() || !sign_document(signing) || !going_on())
        return false;
    std::printf("wrote %s\n", shown(signing.document).c_str());
    if (signing.picture.empty())
        return true;
    if (!make_picture(signing))
        return false;
    std::printf("wrote %s\n", shown(signing.picture).c_str());
    return true;
}

}  // namespace

int sign_sample(const Signing &signing) {
    take_stops(signing.stops);
    // A file size limit makes a write fail (EFBIG), said as any other
    // failure, instead of ending the signing midway.
    signal(SIGXFSZ, SIG_IGN);
    int status = 1;
    // A stop from here on (the tool's death among them) finds every folder
    // made removed below: none is made once one came.
    if (going_on()) {
        if (!make_work_folder(*signing.note, signing.place.folder)) {
            const int error = errno;
            if (going_on())
                say_no_work_folder(signing.place, std::strerror(error));
            status = 2;
        } else {
            try {
                status = sign_and_write(signing) ? 0 : 1;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "standin-sign: %s\n", shown(reason_of(e)).c_str());
            }
            remove_work_folder(*signing.note);
        }
    }
    if (!going_on())
        morvane::tools::end_by_signal(stopped_by);
    // The caller ends without flushing.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "standin-sign: cannot write the standard output: %s\n",
                     std::strerror(errno));
        status = 1;
    }
    return status;
}

}  // namespace morvane::standin_sign
