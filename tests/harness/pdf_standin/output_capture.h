// Reads what the plug-in writes to standard output or standard error (its
// message boxes, debugger lines and process-start lines on POSIX) while an
// OutputCapture is alive.
#ifndef MORVANE_PDF_STANDIN_OUTPUT_CAPTURE_H
#define MORVANE_PDF_STANDIN_OUTPUT_CAPTURE_H

#include <string>
#include <vector>

#include "support/output_capture.h"

namespace morvane::pdf::standin {

using morvane::testing::OutputCapture;

// The message boxes among captured standard-error text.
struct MessageBox {
    std::string icon, caption, text;
};
std::vector<MessageBox> message_boxes(const std::string &stderr_text);

}  // namespace morvane::pdf::standin

#endif
