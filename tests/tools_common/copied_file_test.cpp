// A file copied into a stream: every byte arrives, or a failure names its
// side, the source (it cannot be opened or read) or the stream.
#include "common/copied_file.h"

#include <stdio.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvane::tools {
namespace {

// A stream that keeps what is written to it.
ssize_t keep(void *cookie, const char *bytes, size_t size) {
    static_cast<std::string *>(cookie)->append(bytes, size);
    return static_cast<ssize_t>(size);
}

TEST(CopiedFile, EveryByteArrivesOrTheFailingSideIsNamed) {
    const std::string folder = morvane::testing::make_temp_folder("copied-file-");
    // More than one read takes, with every byte value.
    std::string content;
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
    std::ofstream(folder + "/source", std::ios::binary) << content;
    const struct {
        const char *name;
        std::string from;
        bool full_disk;  // the stream writes to /dev/full, which takes no byte
        int error;
        bool in_source;
    } cases[] = {
        {"a whole copy", folder + "/source", false, 0, false},
        {"a source that is not there", folder + "/missing", false, ENOENT, true},
        // A folder opens, and fails at its first read.
        {"a source that cannot be read", folder, false, EISDIR, true},
        {"a stream that takes no write", folder + "/source", true, ENOSPC, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string kept;
        std::FILE *stream = c.full_disk
                                ? std::fopen("/dev/full", "wb")
                                : fopencookie(&kept, "wb", {nullptr, keep, nullptr, nullptr});
        if (stream == nullptr && c.full_disk) {
            std::printf("skip %s: no /dev/full\n", c.name);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        const CopyResult result = copy_into(c.from, stream);
        std::fclose(stream);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.in_source, c.in_source);
        if (c.error == 0) {
            EXPECT_EQ(kept, content);
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvane::tools
