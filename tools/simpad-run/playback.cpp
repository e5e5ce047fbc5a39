#include "playback.h"

#include <fstream>
#include <sstream>

namespace morvane::simpad {

std::optional<std::vector<Report>> load_playback(const std::string &path, std::string &error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::vector<Report> reports;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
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
                error = path + ":" + std::to_string(number) + ": not a hexadecimal byte: " + word;
                return std::nullopt;
            }
            report.push_back(static_cast<uint8_t>(value));
        }
        if (!report.empty())
            reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace morvane::simpad
