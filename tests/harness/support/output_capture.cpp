// The capture of the process's own output; see output_capture.h.
#include "support/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "support/temp_folder.h"

namespace morvane::testing {

OutputCapture::OutputCapture(int fd) : fd_(fd) {
    TempFile file = make_temp_file("morvane-output-");
    ::unlink(file.path.c_str());
    // Flushing first sends text buffered before the capture to the old destination, not into the
    // capture.
    std::fflush(nullptr);
    // The close-on-exec duplicate keeps the original destination so finish can put it back.
    saved_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || ::dup2(file.fd, fd_) < 0) {
        const int error = errno;
        if (saved_ >= 0)
            ::close(saved_);
        ::close(file.fd);
        throw std::system_error(error, std::generic_category(), "capturing output");
    }
    file_ = file.fd;
}

OutputCapture::~OutputCapture() {
    finish();
}

std::string OutputCapture::finish() {
    // Later calls, including the destructor's, answer the text kept from the first.
    if (done_)
        return text_;
    done_ = true;
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    char chunk[4096];
    for (;;) {
        // After dup2 the descriptors share one file offset, already at the end; pread at the
        // text's length reads from the start regardless, and EINTR retries.
        const ssize_t got = ::pread(file_, chunk, sizeof chunk, static_cast<off_t>(text_.size()));
        if (got > 0)
            text_.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(file_);
    return text_;
}

}  // namespace morvane::testing
