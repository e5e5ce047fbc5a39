// standin-capture.exe: a small capture application for the plug-in's tests.
// It checks its command line (-p -e CSVExporter -o FILE [--aspect-ratio R]),
// appends its argv to the file named by STANDIN_CAPTURE_LOG (each argument
// followed by a NUL, each run by a newline) and then, by STANDIN_CAPTURE_MODE:
//   write (default)  writes a sample signature: strokes, time stamp, annotation
//   filled           the same on a filled background with a coloured text
//   fixture          copies the file named by STANDIN_CAPTURE_FIXTURE
//   empty            leaves the capture file empty
//   delete           deletes the capture file
//   huge             writes a capture file larger than the plug-in reads
//   exit             does nothing at all
// With STANDIN_CAPTURE_DEAF set, it ignores SIGINT, SIGTERM, SIGHUP and
// SIGQUIT from its start, as a program that takes long to end would.
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void log_argv(int argc, char **argv) {
    const char *log = std::getenv("STANDIN_CAPTURE_LOG");
    if (log == nullptr) {
        return;
    }
    std::FILE *f = std::fopen(log, "ab");
    if (f == nullptr) {
        return;
    }
    for (int i = 0; i < argc; ++i) {
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    }
    std::fputc('\n', f);
    std::fclose(f);
}

void write_sample(const std::string &path, double ratio, bool filled) {
    const unsigned width = 1000;
    unsigned height = static_cast<unsigned>(width * (ratio > 0 ? ratio : 0.25));
    if (height == 0) {
        height = 1;
    }
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::exit(3);
    }
    if (filled) {
        std::fputs("#TextColor:,255,255,0\r\n", f);
    }
    std::fputs("#Timestamp: 2026-12-14 12:00:00 UTC\r\n", f);
    std::fputs("#Annotation: Signed with the stand-in capture application\r\n", f);
    // Two strokes: a wave across the field and an underline.
    unsigned transparent = filled ? 0 : 1;
    const char *background = filled ? "0,40,160" : "255,255,255";
    for (int i = 0; i <= 120; ++i) {
        double t = i / 120.0;
        double x = 0.05 + 0.9 * t;
        double y = 0.45 + 0.3 * std::sin(t * 4 * M_PI) * (1 - 0.5 * t);
        std::fprintf(f, "%u,%u,0,0,0,128,0,%s,0,%u,%u,%u,2.5\r\n", static_cast<unsigned>(x * 65535),
                     static_cast<unsigned>(y * 65535), background, transparent, width, height);
    }
    std::fputs("-\r\n", f);
    for (int i = 0; i <= 10; ++i) {
        double x = 0.1 + 0.8 * i / 10.0;
        std::fprintf(f, "%u,%u,0,0,0,128,0,%s,0,%u,%u,%u,1.5\r\n", static_cast<unsigned>(x * 65535),
                     static_cast<unsigned>(0.9 * 65535), background, transparent, width, height);
    }
    std::fclose(f);
}

bool copy_file(const char *from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (std::getenv("STANDIN_CAPTURE_DEAF") != nullptr) {
        for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            signal(stop, SIG_IGN);
        }
    }
    log_argv(argc, argv);
    bool shape = (argc == 6 || argc == 8) && std::strcmp(argv[1], "-p") == 0 &&
                 std::strcmp(argv[2], "-e") == 0 && std::strcmp(argv[3], "CSVExporter") == 0 &&
                 std::strcmp(argv[4], "-o") == 0 &&
                 (argc == 6 || std::strcmp(argv[6], "--aspect-ratio") == 0);
    if (!shape) {
        std::fprintf(stderr, "standin-capture: unexpected arguments\n");
        return 2;
    }
    std::string out = argv[5];
    double ratio = argc == 8 ? std::strtod(argv[7], nullptr) : 0;
    const char *mode_env = std::getenv("STANDIN_CAPTURE_MODE");
    std::string mode = mode_env != nullptr ? mode_env : "write";
    if (mode == "write" || mode == "filled") {
        write_sample(out, ratio, mode == "filled");
    } else if (mode == "fixture") {
        const char *fixture = std::getenv("STANDIN_CAPTURE_FIXTURE");
        if (fixture == nullptr || !copy_file(fixture, out)) {
            return 4;
        }
    } else if (mode == "huge") {
        std::FILE *f = std::fopen(out.c_str(), "wb");
        if (f == nullptr || std::fseek(f, 64L * 1024 * 1024, SEEK_SET) != 0) {
            return 5;
        }
        std::fputs("\n", f);
        std::fclose(f);
    } else if (mode == "delete") {
        std::remove(out.c_str());
    }
    return 0;  // "empty" and "exit" leave the file as it is
}
