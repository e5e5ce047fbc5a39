// Helpers of the debug log tests: a private temporary folder, a clean
// environment and file reading.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvane::debug::testing {

// Every variable the debug module reads.
inline constexpr const char *kDebugVariables[] = {"MORVANE_DEBUG",
                                                  "MORVANE_DEBUG_LOCATION",
                                                  "MORVANE_DEBUG_LEVEL",
                                                  "MORVANE_DEBUG_FILE",
                                                  "MORVANE_DEBUG_HANDLERS",
                                                  "MORVANE_TRACE",
                                                  "MORVANE_TRACE_FILE",
                                                  "TMPDIR",
                                                  "TEMP",
                                                  "TMP"};

// A fresh folder removed with its content at the end of the test.
class TempFolder {
  public:
    TempFolder() : path_(morvane::testing::make_temp_folder("morvane-debug-")) {}
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const { return morvane::testing::folder_entries(path_); }

    void write(const std::string &name, const std::string &content) const {
        std::ofstream out(file(name), std::ios::binary);
        out << content;
    }

  private:
    std::string path_;
};

// Clears every variable the module reads. The temporary folder is made
// first, so it still honours the caller's TMPDIR.
inline void clear_debug_environment() {
    for (const char *name : kDebugVariables) ::unsetenv(name);
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::string pid_text() {
    return std::to_string(::getpid());
}

}  // namespace morvane::debug::testing
