// The control pipe; see control.h.
#include "control.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/shown_text.h"
#include "control_line.h"
#include "own_input.h"

namespace morvane::simpad {

// buffer_ is sized once to kReadLimit, so each read() takes at most that many bytes. On every
// failure fd_ stays -1 and error_ holds the reason.
ControlPipe::ControlPipe(const std::string &path, hidraw::HidrawTestbed &testbed,
                         std::vector<hidraw::SimNode *> pads)
    : buffer_(kReadLimit), testbed_(testbed), pads_(std::move(pads)) {
    const std::string shown_path = tools::shown(path);
    struct stat info;
    // Looking before opening lets a missing path or a non-FIFO be refused without opening it at
    // all.
    if (stat(path.c_str(), &info) != 0) {
        const int reason = errno;
        error_ = "cannot open " + shown_path + ": " + std::strerror(reason);
        // Only a missing path gets the hint on how to make the FIFO.
        if (reason == ENOENT)
            error_ += "; make the FIFO first: mkfifo -m 600 " + shown_path;
        return;
    }
    // A regular file is always readable: its lines would run once, then the
    // wait for more would spin.
    if (!S_ISFIFO(info.st_mode)) {
        error_ =
            shown_path + " is not a FIFO; --control reads commands from one (made with mkfifo)";
        return;
    }
    // Read and write, so the pipe never reports an end when a writer leaves.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot open " + shown_path + ": " + std::strerror(errno);
        return;
    }
    // What was opened is looked at, whatever the name held before: only the
    // user may send the pads commands.
    if (fstat(fd, &info) != 0) {
        error_ = "cannot open " + shown_path + ": " + std::strerror(errno);
    } else if (!S_ISFIFO(info.st_mode)) {
        error_ =
            shown_path + " is not a FIFO; --control reads commands from one (made with mkfifo)";
    } else if (std::string foreign = not_own_input(info, shown_path); !foreign.empty()) {
        error_ = foreign +
                 "; --control reads commands only from a FIFO of your own that no one else may "
                 "write";
    } else {
        // Success is the only branch that keeps the descriptor and returns before the close below.
        fd_ = fd;
        return;
    }
    // Every refusal after a successful open reaches here, so no descriptor is kept for a pipe that
    // was refused.
    close(fd);
}

ControlPipe::~ControlPipe() {
    if (fd_ >= 0)
        close(fd_);
}

void ControlPipe::poll(const std::function<bool()> &go_on) {
    if (fd_ < 0)
        return;
    if (waiting_.empty()) {
        // Reads only when nothing waits, so waiting_ never holds more than one read's lines.
        // Because the descriptor is non-blocking, a read with nothing there returns at once; a
        // count of 0 or -1 adds nothing.
        const ssize_t count = read(fd_, buffer_.data(), buffer_.size());
        if (count > 0)
            lines_.add(
                {buffer_.data(), static_cast<size_t>(count)},
                [this](const BoundedLines::Line &line) {
                    // Lines of only spaces, tabs and carriage returns are dropped, though they
                    // keep their numbers. A cut line is kept even when blank, so it can be
                    // reported.
                    if (line.cut || line.text.find_first_not_of(" \t\r") != std::string_view::npos)
                        waiting_.push_back({line.number, std::string(line.text), line.cut});
                });
    }
    // go_on() is asked before each command. Once it says no, the front line stays queued, and
    // later calls read nothing new until the queue is empty.
    while (!waiting_.empty() && go_on()) {
        run(waiting_.front());
        // run() was given a reference to the front element, so it may only be popped after run()
        // returns.
        waiting_.pop_front();
    }
}

void ControlPipe::run(const Waiting &read) {
    // A cut line is only reported, never parsed as a command.
    if (read.cut) {
        std::fprintf(
            stderr,
            "simpad-run: control line %zu is longer than %zu bytes, cut and skipped: '%s'\n",
            read.number, BoundedLines::kLongestLine, tools::shown(read.text).c_str());
        return;
    }
    const std::string &line = read.text;
    std::string error;
    // parse_control_line() refuses any pad number not below pads_.size(), so the index below is in
    // range.
    const std::optional<ControlCommand> command = parse_control_line(line, pads_.size(), error);
    if (!command) {
        std::fprintf(stderr, "simpad-run: control line '%s': %s\n", tools::shown(line).c_str(),
                     error.c_str());
        return;
    }
    // A reference into pads_, so a replug can store the node it returns; later commands for this
    // pad number then reach the new node.
    hidraw::SimNode *&node = pads_[command->pad];
    switch (command->kind) {
        case ControlCommand::Kind::Input:
            node->pad().push_input(command->report);
            break;
        case ControlCommand::Kind::Unplug:
            testbed_.unplug(*node);
            break;
        case ControlCommand::Kind::Replug:
            node = &testbed_.replug(*node);
            break;
        case ControlCommand::Kind::Initialising:
            node->pad().script_initialising(command->reads);
            break;
    }
}

}  // namespace morvane::simpad
