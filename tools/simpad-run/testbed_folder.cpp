// The testbed's folder; see testbed_folder.h.
#include "testbed_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/shown_text.h"

namespace morvane::simpad {

bool testbed_folder_usable() {
    const char *tmpdir = std::getenv("TMPDIR");
    const bool given = tmpdir != nullptr && *tmpdir != '\0';
    std::string folder = given ? tmpdir : "/tmp";
    const auto refuse = [&](const char *reason) {
        std::fprintf(stderr, "simpad-run: cannot make the testbed in %s%s: %s\n",
                     given ? "TMPDIR=" : "", tools::shown(folder).c_str(), reason);
        return false;
    };
    if (folder.front() != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        if (error)
            return refuse(error.message().c_str());
        folder = absolute.lexically_normal().string();
        setenv("TMPDIR", folder.c_str(), 1);
    }
    std::string probe = folder + "/simpad-run-XXXXXX";
    if (mkdtemp(probe.data()) == nullptr)
        return refuse(std::strerror(errno));
    rmdir(probe.c_str());
    return true;
}

}  // namespace morvane::simpad
