// Reads back what the process itself writes to its standard output or
// standard error while an OutputCapture is alive. The text goes through a
// file in the temporary folder (temp_folder.h), unlinked as soon as it is
// made, so a capture leaves nothing behind, even when the test dies.
#pragma once

#include <string>

namespace morvane::testing {

class OutputCapture {
  public:
    // Starts sending descriptor `fd` (1 or 2) to the capture, after
    // flushing every stdio stream. Raises std::system_error when the
    // capture's file cannot be made or `fd` cannot be redirected.
    explicit OutputCapture(int fd);
    // Ends the capture, as finish() does.
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Flushes every stdio stream, puts `fd` back (once) and answers
    // everything written to it meanwhile; later calls answer the same text.
    std::string finish();

  private:
    int fd_;
    int saved_ = -1;  // what `fd` was before
    int file_ = -1;   // the capture's file, already unlinked
    bool done_ = false;
    std::string text_;
};

}  // namespace morvane::testing
