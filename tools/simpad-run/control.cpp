// The control pipe; see control.h.
#include "control.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace morvane::simpad {

namespace {

bool parse_hex(const std::string &text, std::vector<uint8_t> &bytes) {
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1)
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

}  // namespace

ControlPipe::ControlPipe(const std::string &path, hidraw::HidrawTestbed &testbed,
                         std::vector<hidraw::SimNode *> pads)
    : testbed_(testbed), pads_(std::move(pads)) {
    // Read and write, so the pipe never reports an end when a writer leaves.
    fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

ControlPipe::~ControlPipe() {
    if (fd_ >= 0)
        close(fd_);
}

void ControlPipe::poll() {
    char buffer[4096];
    ssize_t count;
    while (fd_ >= 0 && (count = read(fd_, buffer, sizeof buffer)) > 0)
        pending_.append(buffer, static_cast<size_t>(count));
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        run(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

void ControlPipe::run(const std::string &line) {
    std::istringstream words(line);
    std::string command;
    size_t pad = 0;
    if (!(words >> command >> pad) || pad >= pads_.size()) {
        std::fprintf(stderr, "simpad-run: bad control command: %s\n", line.c_str());
        return;
    }
    hidraw::SimNode *&node = pads_[pad];
    if (command == "input") {
        std::string hex;
        std::vector<uint8_t> report;
        if (!(words >> hex) || !parse_hex(hex, report)) {
            std::fprintf(stderr, "simpad-run: bad report: %s\n", line.c_str());
            return;
        }
        node->pad().push_input(std::move(report));
    } else if (command == "unplug") {
        testbed_.unplug(*node);
    } else if (command == "replug") {
        node = &testbed_.replug(*node);
    } else if (command == "initialising") {
        int reads = 0;
        if (!(words >> reads) || reads < 0) {
            std::fprintf(stderr, "simpad-run: bad read count: %s\n", line.c_str());
            return;
        }
        node->pad().script_initialising(reads);
    } else {
        std::fprintf(stderr, "simpad-run: unknown control command: %s\n", line.c_str());
    }
}

}  // namespace morvane::simpad
