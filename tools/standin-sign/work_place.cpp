// The folder the work folder goes into; see work_place.h.
#include "work_place.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/shown_text.h"

namespace morvane::standin_sign {

namespace {

constexpr std::size_t kLongestFolder = 2048;

bool holds_control(const std::string &text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Why the plug-in cannot start the capture application from a work folder
// in `folder`, or nothing. It reads the application's path from a
// properties file, where a backslash is an escape and is dropped, and where
// the path ends at the first ".exe"; it starts no program whose path or
// capture file holds a control character, or whose command line is long.
const char *unusable_path(const std::string &folder) {
    if (folder.find('\\') != std::string::npos)
        return "the plug-in reads a backslash in the capture application's path as an escape";
    if (holds_control(folder))
        return "the plug-in starts no capture application from a path holding a control "
               "character";
    if (folder.find(".exe") != std::string::npos)
        return "the plug-in cuts the capture application's path at the first '.exe'";
    // The application's path and the capture file's, both in the work
    // folder, go on one command line the plug-in keeps within 4355
    // characters.
    if (folder.size() > kLongestFolder)
        return "the plug-in starts no capture application from a path this long";
    return nullptr;
}

}  // namespace

void say_no_work_folder(const WorkPlace &place, const std::string &reason) {
    std::fprintf(stderr, "standin-sign: cannot make a work folder in %s%s: %s\n",
                 place.given ? "TMPDIR=" : "", tools::shown(place.folder).c_str(), reason.c_str());
}

std::optional<WorkPlace> usable_work_place() {
    const char *tmpdir = std::getenv("TMPDIR");
    WorkPlace place;
    place.given = tmpdir != nullptr && *tmpdir != '\0';
    place.folder = place.given ? tmpdir : "/tmp";
    const auto refuse = [&](const std::string &reason) -> std::optional<WorkPlace> {
        say_no_work_folder(place, reason);
        return std::nullopt;
    };
    if (const char *reason = unusable_path(place.folder))
        return refuse(reason);
    // The plug-in finds the capture application by an absolute path only.
    if (place.folder.front() != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(place.folder, error);
        if (error)
            return refuse(error.message());
        const std::string named = place.folder;
        place.folder = absolute.lexically_normal().string();
        if (const char *reason = unusable_path(place.folder)) {
            place.folder = named;
            return refuse(reason);
        }
    }
    struct stat status {};
    if (stat(place.folder.c_str(), &status) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return refuse(std::strerror(ENOTDIR));
    if (access(place.folder.c_str(), W_OK | X_OK) != 0)
        return refuse(std::strerror(errno));
    return place;
}

}  // namespace morvane::standin_sign
