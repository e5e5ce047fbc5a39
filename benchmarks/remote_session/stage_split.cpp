// The stage split; see stage_split.h.
#include "stage_split.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "interruption.h"

namespace morvane::bench {

namespace {

// rfind starting at position 0 is a starts-with test on the "stamps-" prefix.
bool is_stamp_file(const std::filesystem::directory_entry &entry) {
    return entry.path().filename().string().rfind("stamps-", 0) == 0;
}

// Only the rig's stamp files: the folder stays when anything else is in it.
void remove_run_folder(const std::string &folder) {
    // Errors are ignored throughout. The last remove fails quietly when anything other than stamp
    // files is left.
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        if (is_stamp_file(entry))
            std::filesystem::remove(entry.path(), ignored);
    std::filesystem::remove(folder, ignored);
}

// Takes a copy so nth_element can reorder it. For an even count it takes the upper middle: of 4
// values, index 2. The result is in microseconds.
double median_us(std::vector<int64_t> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2] / 1000.0;
}

}  // namespace

// A folder is removed only if make() set one.
RunStamps::~RunStamps() {
    if (!folder_.empty())
        interruption::undone(made_, [this] { remove_run_folder(folder_); });
}

// mkdtemp replaces XXXXXX in name itself. On failure errno is saved at once, and folder_ stays
// empty.
bool RunStamps::make(const std::string &folder, std::string &error) {
    std::string name = folder + "/bench_remote_session-XXXXXX";
    int failure = 0;
    made_ = interruption::made([&] {
        if (mkdtemp(name.data()) == nullptr) {
            failure = errno;
            return interruption::Undo();
        }
        folder_ = name;
        return interruption::Undo([name] { remove_run_folder(name); });
    });
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

// Index 0 of each array is unused, so a stamp's stage number indexes it directly.
StageSplit split_of(const PacedRun &run, const std::string &folder) {
    // Stamps 1 to 3 of each report of the run; the first one of each stage.
    std::vector<std::array<int64_t, 4>> stamps(run.count(), std::array<int64_t, 4>{});
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (!is_stamp_file(entry))
            continue;
        std::ifstream file(entry.path());
        int stage = 0;
        uint32_t tag = 0;
        int64_t when = 0;
        while (file >> stage >> tag >> when) {
            // Other stages and tags outside the run are skipped. Only the first stamp of each
            // stage is kept.
            if (stage < 1 || stage > 3 || tag < run.base() || tag - run.base() >= run.count())
                continue;
            int64_t &slot = stamps[tag - run.base()][stage];
            if (slot == 0)
                slot = when;
        }
    }
    std::array<std::vector<int64_t>, 5> parts;
    for (uint32_t i = 0; i < run.count(); ++i) {
        const auto &s = stamps[i];
        // Only reports with an arrival and all three stamps count, so all five medians come from
        // the same reports.
        if (run.arrived_at(i) == 0 || s[1] == 0 || s[2] == 0 || s[3] == 0)
            continue;
        // For each report the four parts add up to the total, but their medians need not.
        parts[0].push_back(s[1] - run.pushed_at(i));
        parts[1].push_back(s[2] - s[1]);
        parts[2].push_back(s[3] - s[2]);
        parts[3].push_back(run.arrived_at(i) - s[3]);
        parts[4].push_back(run.arrived_at(i) - run.pushed_at(i));
    }
    StageSplit split;
    split.reports = static_cast<int>(parts[0].size());
    split.pipe_us = median_us(parts[0]);
    split.node_us = median_us(parts[1]);
    split.read_us = median_us(parts[2]);
    split.application_us = median_us(parts[3]);
    split.total_us = median_us(parts[4]);
    return split;
}

}  // namespace morvane::bench
