// The temporary folder of the tests and of the programs that serve them: the
// folder TMPDIR names, /tmp where it is unset or empty, so that a run given a
// folder of its own keeps to it. Header-only: the benchmarks, the tools'
// tests and the harness's programs use it without linking the harness.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace morvane::testing {

// TMPDIR where it is set and not empty, else "/tmp"; without a trailing
// slash (but "/" stays "/"). TMPDIR as the program found it at its start:
// tests set and unset it for the code they test, which must not move the
// harness's own files.
inline const std::string &temp_folder() {
    static const std::string folder = [] {
        const char *named = std::getenv("TMPDIR");
        std::string path = named != nullptr && *named != '\0' ? named : "/tmp";
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }();
    return folder;
}

namespace detail {

// Reads TMPDIR before main, before any test can change it.
inline const bool temp_folder_read_at_start = !temp_folder().empty();

// "<folder>/<prefix>XXXXXX", the pattern mkdtemp and mkstemp fill in.
inline std::string temp_pattern(std::string folder, std::string_view prefix) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder.append(prefix).append("XXXXXX");
}

}  // namespace detail

// Makes a new folder, private to the user, named `prefix` and six random
// characters in `folder` (the temporary folder when not given) and answers
// its path. Raises std::system_error naming the pattern when it cannot be
// made.
inline std::string make_temp_folder(std::string_view prefix, std::string folder = temp_folder()) {
    std::string path = detail::temp_pattern(std::move(folder), prefix);
    if (::mkdtemp(path.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), path);
    return path;
}

// A new file, open for reading and writing (closed on exec); its descriptor
// is the caller's to close.
struct TempFile {
    int fd = -1;
    std::string path;
};

// Makes a new empty file, private to the user, named `prefix` and six random
// characters in temp_folder(). Raises std::system_error naming the pattern
// when it cannot be made.
inline TempFile make_temp_file(std::string_view prefix) {
    TempFile file{-1, detail::temp_pattern(temp_folder(), prefix)};
    file.fd = ::mkostemp(file.path.data(), O_CLOEXEC);
    if (file.fd < 0)
        throw std::system_error(errno, std::generic_category(), file.path);
    return file;
}

// The names of the entries of `folder`, sorted: what a test left there.
inline std::vector<std::string> folder_entries(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvane::testing
