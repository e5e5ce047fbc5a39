// Helpers of the maintenance suite: the pad's report log as readable
// steps, and a driver that answers a value other than 1 for success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"
#include "sim/sim_driver.h"
#include "sim/sim_pad.h"

namespace morvane::testing {

// The pad's log without status polls, one step per access: "set 172",
// "get 230", and for run-mode writes the mode, "set 10:2". A failed
// access ends in " failed".
inline std::vector<std::string> steps(const sim::SimPad &pad) {
    std::vector<std::string> out;
    for (const sim::LogEntry &entry : pad.log()) {
        if (entry.direction == sim::Direction::Get && entry.id == 13)
            continue;
        std::string step = entry.direction == sim::Direction::Get ? "get " : "set ";
        step += std::to_string(entry.id);
        if (entry.id == 10 && entry.direction == sim::Direction::Set && entry.bytes.size() > 1)
            step += ":" + std::to_string(entry.bytes[1]);
        if (!entry.ok)
            step += " failed";
        out.push_back(step);
    }
    return out;
}

// While alive, the record's feature reads and writes go to its simulated
// pad through a driver that answers `success` (for example 2, as a driver
// that returns a byte count) where the pad accepted them, and 0 with the
// pad's failure text where it did not.
class DriverAnswering {
  public:
    DriverAnswering(morvane_device *device, int success) : device_(device), saved_(device->driver) {
        pad_ = sim::pad_of(device);
        success_ = static_cast<morvane_error_code>(success);
        table_ = *device->driver;
        table_.set_feature_report = &set_feature;
        table_.get_feature_report = &get_feature;
        device->driver = &table_;
    }
    ~DriverAnswering() { device_->driver = saved_; }
    DriverAnswering(const DriverAnswering &) = delete;
    DriverAnswering &operator=(const DriverAnswering &) = delete;

  private:
    static morvane_error_code answer(bool accepted) {
        if (accepted)
            return success_;
        morvane_report_error_internal("%s", pad_->last_failure().c_str());
        return MORVANE_CODE_ERROR;
    }
    static morvane_error_code set_feature(morvane_device *, uint8_t *buffer, size_t length) {
        return answer(pad_->set_feature(buffer, length));
    }
    static morvane_error_code get_feature(morvane_device *, uint8_t *buffer, size_t length) {
        return answer(pad_->get_feature(buffer, length));
    }

    morvane_device *device_;
    morvane_device_driver *saved_;
    static inline morvane_device_driver table_{};
    static inline sim::SimPad *pad_ = nullptr;
    static inline morvane_error_code success_ = MORVANE_CODE_SUCCESS;
};

}  // namespace morvane::testing
