// The scripted device-status report 13. The stored bytes hold the pad's
// idle flag and last error; the script overlays start-up and the
// interlock bits of byte 3 read by read.
#include <algorithm>

#include "sim/sim_builtin.h"
#include "sim/sim_pad.h"

namespace morvane::sim {

namespace {

constexpr uint8_t kStatusId = 13;
constexpr size_t kStatusLength = 73;
constexpr uint8_t kInitialising = 0x01;    // byte 1, bit 0
constexpr uint8_t kIdle = 0x10;            // byte 1, bit 4
constexpr size_t kLastErrorFirstByte = 7;  // last_error and error_info run to the end

}  // namespace

bool SimPad::status_get(std::span<uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (fail_status_) {
        last_failure_ = "Status report could not be read.";
        return false;
    }
    const std::vector<uint8_t> base = stored(kStatusId);
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    std::copy_n(base.begin(), std::min(base.size(), bytes.size()), bytes.begin());
    bytes[0] = kStatusId;

    if (initialising_reads_ > 0) {
        --initialising_reads_;
        bytes[1] = static_cast<uint8_t>((bytes[1] | kInitialising) & ~kIdle);
    }
    uint8_t busy = 0;
    for (auto &[bit, reads] : interlock_reads_) {
        if (reads == 0)
            continue;
        busy |= bit;
        if (reads > 0)
            --reads;
    }
    if (busy != 0)
        bytes[3] = static_cast<uint8_t>(bytes[3] | busy);
    return true;
}

void SimPad::script_initialising(int reads) {
    std::lock_guard lock(mutex_);
    initialising_reads_ = reads;
}

void SimPad::script_interlock(uint8_t bits, int reads) {
    std::lock_guard lock(mutex_);
    for (uint8_t bit = 1; bit != 0 && bit <= 0x20; bit = static_cast<uint8_t>(bit << 1))
        if ((bits & bit) != 0)
            interlock_reads_[bit] = reads < 0 ? -1 : reads;
}

void SimPad::fail_status_reads(bool fail) {
    std::lock_guard lock(mutex_);
    fail_status_ = fail;
}

int SimPad::status_reads() const {
    std::lock_guard lock(mutex_);
    return status_reads_;
}

void install_status(SimPad &pad) {
    std::vector<uint8_t> idle(kStatusLength, 0);
    idle[0] = kStatusId;
    idle[1] = kIdle;
    pad.store(kStatusId, idle);
    pad.install(kStatusId,
                ReportHandler{
                    [](SimPad &p, std::span<uint8_t> bytes) { return p.status_get(bytes); },
                    // Writing the report clears the pad's last error; the
                    // state flags are the pad's own and stay.
                    [](SimPad &p, std::span<const uint8_t>) {
                        std::vector<uint8_t> status = p.stored(kStatusId);
                        std::fill(status.begin() + kLastErrorFirstByte, status.end(), uint8_t{0});
                        p.store(kStatusId, status);
                        return true;
                    },
                });
}

}  // namespace morvane::sim
