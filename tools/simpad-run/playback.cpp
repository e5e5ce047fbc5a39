#include "playback.h"

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/shown_text.h"
#include "hidraw/rig/report_descriptor.h"

namespace morvane::simpad {

namespace {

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
    // A folder opens as a stream that reads nothing, like an empty file.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = path + " is a folder, not a playback file";
        return std::nullopt;
    }
    errno = 0;
    std::ifstream file(path);
    if (!file) {
        const int reason = errno;
        error = "cannot read " + path + ": " +
                (reason != 0 ? std::strerror(reason) : "the file could not be opened");
        return std::nullopt;
    }
    std::vector<Report> reports;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        auto report = parse_report(line, error);
        if (!report) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return std::nullopt;
        }
        reports.push_back(std::move(*report));
    }
    if (reports.empty()) {
        error = path + " has no input reports";
        return std::nullopt;
    }
    return reports;
}

}  // namespace morvane::simpad
