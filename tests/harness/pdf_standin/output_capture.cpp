#include "output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morvane::pdf::standin {

OutputCapture::OutputCapture(int fd) : fd_(fd) {
    std::fflush(nullptr);
    char name[] = "/tmp/morvane-output-XXXXXX";
    int tmp = mkstemp(name);
    path_ = name;
    saved_ = dup(fd_);
    dup2(tmp, fd_);
    close(tmp);
}

OutputCapture::~OutputCapture() {
    finish();
}

std::string OutputCapture::finish() {
    if (!done_) {
        done_ = true;
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        text_ = ss.str();
        unlink(path_.c_str());
    }
    return text_;
}

std::vector<MessageBox> message_boxes(const std::string &text) {
    std::vector<MessageBox> boxes;
    std::istringstream in(text);
    std::string line;
    const std::string head = "[message box] icon=";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) {
            continue;
        }
        std::string rest = line.substr(head.size());
        std::size_t cap = rest.find(" caption=");
        std::size_t txt = rest.find(" text=", cap);
        if (cap == std::string::npos || txt == std::string::npos) {
            continue;
        }
        boxes.push_back(MessageBox{rest.substr(0, cap), rest.substr(cap + 9, txt - cap - 9),
                                   rest.substr(txt + 6)});
    }
    return boxes;
}

}  // namespace morvane::pdf::standin
