// The end of a written stream: a failure of a write, of the flush or of the
// close alone is reported, the first one when several fail, and the stream
// is closed either way.
#include "common/written_stream.h"

#include <stdio.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace morvane::tools {
namespace {

// A file that fails as it is told: its writes with `write_error`, its close
// with `close_error` (0: they succeed).
struct FailingFile {
    int write_error = 0;
    int close_error = 0;
    std::string written;
    bool closed = false;
};

ssize_t write_to(void *cookie, const char *bytes, size_t size) {
    auto *file = static_cast<FailingFile *>(cookie);
    if (file->write_error != 0) {
        errno = file->write_error;
        return -1;
    }
    file->written.append(bytes, size);
    return static_cast<ssize_t>(size);
}

int close_of(void *cookie) {
    auto *file = static_cast<FailingFile *>(cookie);
    file->closed = true;
    if (file->close_error != 0) {
        errno = file->close_error;
        return -1;
    }
    return 0;
}

TEST(WrittenStream, TheFirstFailureOfAWriteTheFlushOrTheCloseIsReported) {
    const struct {
        const char *name;
        bool unbuffered;  // each write reaches the file at once, marking the stream
        int write_error;
        int close_error;
        int reported;
    } cases[] = {
        {"every step succeeds", false, 0, 0, 0},
        {"a write marked on the stream", true, ENOSPC, 0, ENOSPC},
        {"the flush", false, ENOSPC, 0, ENOSPC},
        {"the close alone", false, 0, EIO, EIO},
        {"the flush before the close", false, ENOSPC, EIO, ENOSPC},
    };
    for (const auto &c : cases) {
        FailingFile file{c.write_error, c.close_error, {}, false};
        std::FILE *stream = fopencookie(&file, "w", {nullptr, &write_to, nullptr, &close_of});
        ASSERT_NE(stream, nullptr) << c.name;
        if (c.unbuffered) {
            ASSERT_EQ(std::setvbuf(stream, nullptr, _IONBF, 0), 0) << c.name;
        }
        errno = 0;
        std::fputs("signed\n", stream);
        EXPECT_EQ(close_written(stream), c.reported) << c.name;
        EXPECT_TRUE(file.closed) << c.name;
        if (c.write_error == 0) {
            EXPECT_EQ(file.written, "signed\n") << c.name;
        }
    }
}

}  // namespace
}  // namespace morvane::tools
