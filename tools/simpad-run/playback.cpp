#include "playback.h"

#include <algorithm>
#include <fstream>
#include <sstream>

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

}  // namespace

std::optional<std::vector<Report>> load_playback(const std::string &path, std::string &error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::vector<Report> reports;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Report report;
        for (std::string word; words >> word;) {
            size_t used = 0;
            unsigned long value = 0;
            try {
                value = std::stoul(word, &used, 16);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used != word.size() || word.size() > 2 || value > 0xFF) {
                error = where + "not a hexadecimal byte: " + word;
                return std::nullopt;
            }
            report.push_back(static_cast<uint8_t>(value));
        }
        if (report.empty())
            continue;
        if (const std::string wrong = check_report(report); !wrong.empty()) {
            error = where + wrong;
            return std::nullopt;
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace morvane::simpad
