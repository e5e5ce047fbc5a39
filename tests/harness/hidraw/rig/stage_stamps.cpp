// The stage stamps; see stage_stamps.h.
#include "stage_stamps.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace morvane::hidraw {

namespace {

// Opens FOLDER/stamps-PID for appending. It returns -1 when MORVANE_STAGE_STAMPS is unset or the
// open fails, and every stamp then returns at once.
int stamp_file() {
    const char *folder = std::getenv("MORVANE_STAGE_STAMPS");
    if (folder == nullptr)
        return -1;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/stamps-%d", folder, static_cast<int>(getpid()));
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Opened on the first call in the process and kept; a later change of the variable is not seen.
int file() {
    static const int opened = stamp_file();
    return opened;
}

int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

int64_t stamp_clock() {
    return file() < 0 ? 0 : now_ns();
}

void stamp(Stage stage, const uint8_t *report, size_t length) {
    if (file() >= 0)
        stamp_at(stage, now_ns(), report, length);
}

void stamp_at(Stage stage, int64_t when, const uint8_t *report, size_t length) {
    // Only report 1 of six bytes carries a tag; every other report is ignored.
    if (file() < 0 || length != 6 || report[0] != 1)
        return;
    // The tag is bytes 2 to 5 read little-endian, and byte 5 is widened to uint32_t before its
    // shift by 24.
    const uint32_t tag =
        report[2] | (report[3] << 8) | (report[4] << 16) | (static_cast<uint32_t>(report[5]) << 24);
    char line[64];
    // Each stamp is a single write of one line whose result is ignored, so a failed write loses
    // only that stamp.
    const int size = std::snprintf(line, sizeof line, "%d %u %lld\n", static_cast<int>(stage), tag,
                                   static_cast<long long>(when));
    (void)!write(file(), line, static_cast<size_t>(size));
}

}  // namespace morvane::hidraw
