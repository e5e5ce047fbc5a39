// standin-sign: signs a sample document as the PDF host would, with the
// real plug-in and the stand-in capture application, and writes the PDF
// and (with pdftoppm) its picture.
//
//   standin-sign [--filled] OUT.pdf [OUT.png]
#include <stdlib.h>

#include <qpdf/QPDFSystemError.hh>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../common/shown_text.h"
#include "../common/writable_path.h"
#include "run_program.h"
#include "standin_host.h"
#include "standin_objects.h"
#include "test_support.h"

using namespace morvane::pdf;
using namespace morvane::pdf::standin;

namespace {

constexpr const char *kUsage = "usage: standin-sign [--filled] OUT.pdf [OUT.png]\n";

void help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Signs a sample document as the PDF host would, with the real plug-in and the\n"
        "stand-in capture application, writes the signed document to OUT.pdf and, with\n"
        "OUT.png, a picture of its page (made by pdftoppm). A document name not ending\n"
        "in .pdf, a picture name not ending in .png and two names of one file are\n"
        "refused.\n"
        "\n"
        "  --filled   the capture application answers with a signature on a filled\n"
        "             background with a coloured text\n"
        "  --help     show this text\n"
        "\n"
        "The exit status is 0 when both files were written, 1 when signing or writing\n"
        "failed (the cause is printed), 2 for a mistake in the arguments.\n",
        stdout);
}

// Writes the signed document; false (the cause printed) when it cannot be written.
bool write_document(PdfDocument &doc, const std::string &path) {
    try {
        doc.write(path);
        return true;
    } catch (const QPDFSystemError &e) {
        std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", path.c_str(),
                     std::strerror(e.getErrno()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", path.c_str(), e.what());
    }
    return false;
}

// Whether a file can be written at `path`; false with the cause printed.
bool can_write(const std::string &path) {
    std::string reason;
    if (morvane::tools::writable(path, reason))
        return true;
    std::fprintf(stderr, "standin-sign: cannot write %s: %s\n", path.c_str(), reason.c_str());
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
            std::fprintf(stderr, "standin-sign: unknown option %s\n%s",
                         morvane::tools::shown(word).c_str(), kUsage);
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
        std::fprintf(stderr, "standin-sign: unexpected argument: %s\n%s",
                     morvane::tools::shown(files[2]).c_str(), kUsage);
        return 2;
    }
    const std::string pdf = files[0];
    const std::string png = files.size() == 2 ? files[1] : "";
    if (!pdf.ends_with(".pdf")) {
        std::fprintf(stderr,
                     "standin-sign: the signed document is saved as PDF: its file name ends in "
                     ".pdf, not '%s'\n%s",
                     morvane::tools::shown(pdf).c_str(), kUsage);
        return 2;
    }
    if (files.size() == 2 && !png.ends_with(".png")) {
        std::fprintf(stderr,
                     "standin-sign: the picture of the page is saved as PNG: its file name ends "
                     "in .png, not '%s'\n%s",
                     morvane::tools::shown(png).c_str(), kUsage);
        return 2;
    }
    // pdftoppm reads the document it would overwrite.
    if (!png.empty() && morvane::tools::same_file(pdf, png)) {
        std::fprintf(stderr,
                     "standin-sign: %s and %s name one file: the picture would overwrite the "
                     "document\n%s",
                     pdf.c_str(), png.c_str(), kUsage);
        return 2;
    }
    // pdftoppm adds ".png" to the name it is given.
    const std::string png_base = png.empty() ? png : png.substr(0, png.size() - 4);
    // Both outputs are checked before either is written.
    if (!can_write(pdf) || (!png.empty() && !can_write(png)))
        return 1;

    TempDir work;
    setenv("TMPDIR", work.path().c_str(), 1);
    setenv("STANDIN_CAPTURE_MODE", filled ? "filled" : "write", 1);
    use_properties_for(work / "appdata", install_capture_app(work / "apps"));

    Host host;
    host.load(MORVANE_PDF_PLUGIN_PATH);
    if (!host.start()) {
        std::fprintf(stderr, "standin-sign: the plug-in did not start\n");
        return 1;
    }
    int result = 0;
    {
        PdfDocument doc;
        CosObj appearance{};
        std::int32_t answer = sign_field(host, doc, nullptr, &appearance);
        if (answer != 1) {
            std::fprintf(stderr, "standin-sign: the plug-in answered %d\n", answer);
            result = 1;
        } else {
            doc.set_appearance(appearance);
            if (write_document(doc, pdf))
                std::printf("wrote %s\n", pdf.c_str());
            else
                result = 1;
        }
    }
    host.unload();
    if (result == 0 && !png.empty()) {
        if (run_program({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, png_base}) != 0) {
            std::fprintf(stderr, "standin-sign: pdftoppm failed\n");
            return 1;
        }
        std::printf("wrote %s\n", png.c_str());
    }
    return result;
}
