/*
 * Helpers for tests that work with temporary folders, whole files and a capture application.
 * TempDir makes a fresh folder and removes it with its contents when destroyed.
 * install_capture_app and use_properties_for set up a copied executable and a properties file
 * naming it. read_argv_log reads back the arguments of each recorded run.
 */
#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/copied_file.h"
#include "common/written_stream.h"
#include "support/temp_folder.h"

namespace morvane::pdf::standin {

TempDir::TempDir() : TempDir(morvane::testing::temp_folder()) {}

TempDir::TempDir(const std::string &folder)
    : path_(morvane::testing::make_temp_folder("morvane-pdf-test-", folder)) {}

// The error_code overload keeps a failed removal from throwing out of the destructor; whatever
// could not be removed is left behind.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string &path, const std::string &content) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    // Cleared so errno holds no stale cause from earlier calls when close_written runs after the
    // unchecked fwrite.
    errno = 0;
    std::fwrite(content.data(), 1, content.size(), file);
    if (const int error = morvane::tools::close_written(file)) {
        throw std::system_error(error, std::generic_category(), path);
    }
}

std::string read_file(const std::string &path) {
    // A file that cannot be opened yields an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string &path) {
    struct stat st {};
    // stat follows links, so a dangling link counts as missing.
    return stat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string &path) {
    std::filesystem::create_directories(path);
}

std::vector<std::string> list_dir(const std::string &path) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overload, a folder that cannot be opened gives an end iterator, so the
    // list comes back empty. Names come in whatever order the directory yields.
    for (const auto &e : std::filesystem::directory_iterator(path, ec)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

namespace {

// Copies the file `from` to `to`, made anew, with the cause of a failed read,
// write or close raised as std::system_error naming the side that failed (a
// copy made in one call would tell a write cut by a file size limit as an
// input/output error). A failed copy leaves no `to` behind.
void copy_file(const std::string &from, const std::string &to) {
    std::FILE *out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        throw std::system_error(errno, std::generic_category(), to);
    }
    const morvane::tools::CopyResult copied = morvane::tools::copy_into(from, out);
    // errno is set to the copy's own cause before the close, so the close does not read a stale
    // value.
    errno = copied.error;
    const int close_error = morvane::tools::close_written(out);
    if (copied.error == 0 && close_error == 0) {
        return;
    }
    unlink(to.c_str());
    // A copy failure is reported before a close failure, naming the source or the target by
    // copied.in_source.
    if (copied.error != 0) {
        throw std::system_error(copied.error, std::generic_category(),
                                copied.in_source ? from : to);
    }
    throw std::system_error(close_error, std::generic_category(), to);
}

}  // namespace

std::string install_capture_app(const std::string &folder) {
    make_dirs(folder);
    std::string app = folder + "/standin-capture.exe";
    copy_file(MORVANE_PDF_CAPTURE_APP, app);
    // fopen makes the copy without execute bits, so it is marked 0755 to be runnable.
    if (chmod(app.c_str(), 0755) != 0) {
        throw std::system_error(errno, std::generic_category(), app);
    }
    return app;
}

void use_properties_for(const std::string &appdata, const std::string &app) {
    make_dirs(appdata + "/Morvane");
    write_file(appdata + "/Morvane/kestrune.properties",
               "# written by the test\r\nmorvane.kestrune.path=file:" + app + "\r\n");
    setenv("APPDATA", appdata.c_str(), 1);
}

// Each argument ends in a NUL, and a newline that follows a NUL ends the run. For example,
// "a\0b\0\n" gives one run {a, b}. A newline inside an argument is kept, and a last run without a
// closing newline is dropped.
std::vector<std::vector<std::string>> read_argv_log(const std::string &path) {
    std::vector<std::vector<std::string>> runs;
    std::string all = read_file(path);
    std::vector<std::string> run;
    std::string arg;
    for (char c : all) {
        if (c == '\0') {
            run.push_back(arg);
            arg.clear();
        } else if (c == '\n' && arg.empty()) {
            runs.push_back(run);
            run.clear();
        } else {
            arg.push_back(c);
        }
    }
    return runs;
}

}  // namespace morvane::pdf::standin
