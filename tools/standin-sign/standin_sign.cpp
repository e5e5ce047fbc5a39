// standin-sign: signs a sample document as the PDF host would, with the
// real plug-in and the stand-in capture application, and writes the PDF
// and (with pdftoppm) its picture.
//
//   standin-sign [--filled] OUT.pdf [OUT.png]
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "run_program.h"
#include "standin_host.h"
#include "standin_objects.h"
#include "test_support.h"

using namespace morvane::pdf;
using namespace morvane::pdf::standin;

int main(int argc, char **argv) {
    int arg = 1;
    bool filled = false;
    if (arg < argc && std::strcmp(argv[arg], "--filled") == 0) {
        filled = true;
        ++arg;
    }
    if (argc - arg < 1 || argc - arg > 2) {
        std::fprintf(stderr, "usage: standin-sign [--filled] OUT.pdf [OUT.png]\n");
        return 2;
    }
    std::string pdf = argv[arg];
    std::string png = argc - arg == 2 ? argv[arg + 1] : "";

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
            doc.write(pdf);
            std::printf("wrote %s\n", pdf.c_str());
        }
    }
    host.unload();
    if (result == 0 && !png.empty()) {
        std::string base =
            png.size() > 4 && png.ends_with(".png") ? png.substr(0, png.size() - 4) : png;
        if (run_program({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, base}) != 0) {
            std::fprintf(stderr, "standin-sign: pdftoppm failed\n");
            return 1;
        }
        std::printf("wrote %s.png\n", base.c_str());
    }
    return result;
}
