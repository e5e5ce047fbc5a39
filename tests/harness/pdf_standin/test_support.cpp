#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvane::pdf::standin {

TempDir::TempDir() {
    char name[] = "/tmp/morvane-pdf-test-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string &path) {
    std::filesystem::create_directories(path);
}

std::vector<std::string> list_dir(const std::string &path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(path, ec)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

std::string install_capture_app(const std::string &folder) {
    make_dirs(folder);
    std::string app = folder + "/standin-capture.exe";
    std::filesystem::copy_file(MORVANE_PDF_CAPTURE_APP, app,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(app.c_str(), 0755);
    return app;
}

void use_properties_for(const std::string &appdata, const std::string &app) {
    make_dirs(appdata + "/Morvane");
    write_file(appdata + "/Morvane/kestrune.properties",
               "# written by the test\r\nmorvane.kestrune.path=file:" + app + "\r\n");
    setenv("APPDATA", appdata.c_str(), 1);
}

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
