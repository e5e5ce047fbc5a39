// Reads what the plug-in writes to standard output or standard error (its
// message boxes, debugger lines and process-start lines on POSIX) while an
// OutputCapture is alive.
#ifndef MORVANE_PDF_STANDIN_OUTPUT_CAPTURE_H
#define MORVANE_PDF_STANDIN_OUTPUT_CAPTURE_H

#include <string>
#include <vector>

namespace morvane::pdf::standin {

class OutputCapture {
  public:
    explicit OutputCapture(int fd);  // 1 or 2
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;
    // Ends the capture (once) and answers everything written meanwhile.
    std::string finish();

  private:
    int fd_;
    int saved_ = -1;
    std::string path_;
    bool done_ = false;
    std::string text_;
};

// The message boxes among captured standard-error text.
struct MessageBox {
    std::string icon, caption, text;
};
std::vector<MessageBox> message_boxes(const std::string &stderr_text);

}  // namespace morvane::pdf::standin

#endif
