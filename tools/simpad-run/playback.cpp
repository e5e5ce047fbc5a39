#include "playback.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "bounded_lines.h"
#include "common/shown_text.h"
#include "common/writable_path.h"
#include "hidraw/rig/report_descriptor.h"
#include "own_input.h"

namespace morvane::simpad {

namespace {

// The most one read of a playback file takes.
constexpr size_t kReadSize = 64 * 1024;

// Empty when the report is one the pad sends with the right length, else
// what is wrong with it.
std::string check_report(const Report &report) {
    const auto &known = morvane::hidraw::kPadInputReports;
    const auto found = std::find_if(std::begin(known), std::end(known),
                                    [&](const auto &input) { return input.id == report[0]; });
    if (found == std::end(known)) {
        std::string ids;
        for (const auto &input : known) ids += (ids.empty() ? "" : ", ") + std::to_string(input.id);
        return "report " + std::to_string(report[0]) + " is not an input report of the pad (" +
               ids + ")";
    }
    if (report.size() != found->length)
        return "report " + std::to_string(report[0]) + " has " + std::to_string(found->length) +
               " bytes, the line has " + std::to_string(report.size());
    return {};
}

// The bytes of one word: one or two digits are one byte, a longer word
// with an even number of digits is a run of bytes.
bool append_bytes(const std::string &word, Report &report) {
    if (word.size() > 2 && word.size() % 2 != 0)
        return false;
    if (!std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    const size_t step = word.size() > 2 ? 2 : word.size();
    for (size_t i = 0; i < word.size(); i += step)
        report.push_back(static_cast<uint8_t>(std::stoul(word.substr(i, step), nullptr, 16)));
    return true;
}

}  // namespace

std::optional<Report> parse_report(const std::string &text, std::string &error) {
    std::istringstream words(text);
    Report report;
    for (std::string word; words >> word;) {
        if (!append_bytes(word, report)) {
            error = "not hexadecimal bytes: " + tools::shown(word);
            return std::nullopt;
        }
    }
    if (report.empty()) {
        error = "no report bytes";
        return std::nullopt;
    }
    if (std::string wrong = check_report(report); !wrong.empty()) {
        error = std::move(wrong);
        return std::nullopt;
    }
    return report;
}

std::optional<std::vector<Report>> load_playback(const std::string &path, std::string &error) {
    const std::string shown_path = tools::shown(path);
    const auto not_regular = [&] {
        error = shown_path + " is not a regular file; a playback file must be one";
        return std::nullopt;
    };
    // A folder is named for what it is.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = shown_path + " is a folder, not a playback file";
        return std::nullopt;
    }
    // A FIFO would hold the start until a writer came and a device may never
    // end: only a regular file is read (opened without waiting, in case one
    // took its place since).
    if (std::string reason; !tools::regular_or_absent(path, reason))
        return not_regular();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + shown_path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const struct Closed {
        int fd;
        ~Closed() { close(fd); }
    } closed{fd};
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return not_regular();
    // Only the user's own input is played into the pads.
    if (std::string foreign = not_own_input(info, shown_path); !foreign.empty()) {
        error = foreign + "; a playback file must be your own, and no one else's to write";
        return std::nullopt;
    }

    std::vector<Report> reports;
    bool failed = false;
    const auto each = [&](const BoundedLines::Line &line) {
        if (failed)
            return;
        const auto where = [&] { return shown_path + ":" + std::to_string(line.number) + ": "; };
        if (line.cut) {
            error = where() + "the line is longer than " +
                    std::to_string(BoundedLines::kLongestLine) + " bytes";
            failed = true;
            return;
        }
        const std::string text(line.text.substr(0, line.text.find('#')));
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            return;
        auto report = parse_report(text, error);
        if (!report) {
            error = where() + error;
            failed = true;
            return;
        }
        reports.push_back(std::move(*report));
    };
    BoundedLines lines;
    std::vector<char> buffer(kReadSize);
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = "cannot read " + shown_path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // The last line may have no newline of its own.
        lines.add(count > 0 ? std::string_view(buffer.data(), static_cast<size_t>(count)) : "\n",
                  each);
        if (failed)
            return std::nullopt;
        if (count == 0)
            break;
    }
    if (reports.empty()) {
        error = shown_path + " has no input reports";
        return std::nullopt;
    }
    return reports;
}

}  // namespace morvane::simpad
