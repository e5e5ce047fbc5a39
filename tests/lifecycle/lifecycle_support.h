// Fixture of the life-cycle suites: the simulated pad listed but not
// opened, and a close-before-teardown so the fixture frees closed records.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-ordavis.h"
#include "support/sim_fixture.h"

namespace morvane::testing {

class LifecycleFixture : public sim::SimFixture {
  protected:
    bool open_at_setup() const override { return false; }

    void TearDown() override {
        for (morvane_device *record : opened_) {
            if (record->open)
                morvane_close_device(record);
        }
        sim::SimFixture::TearDown();
    }

    // Opens through the library and closes again before teardown.
    morvane_error_code open(morvane_device *record) {
        opened_.push_back(record);
        return morvane_open_device(record);
    }

    static bool in_open_devices(const morvane_device *record) {
        morvane_lock_open_devices();
        morvane_list *list = morvane_get_open_devices();
        const bool found = morvane_list_find(list, const_cast<morvane_device *>(record)) != nullptr;
        morvane_unlock_open_devices();
        return found;
    }

    // Log lines of one function at level 100 (entries and exits).
    size_t entries_of(const std::string &function) const {
        size_t count = 0;
        for (const sim::LogLine &line : log.lines())
            if (line.function == function && line.message == "==> Entering Function")
                ++count;
        return count;
    }

  private:
    std::vector<morvane_device *> opened_;
};

}  // namespace morvane::testing
