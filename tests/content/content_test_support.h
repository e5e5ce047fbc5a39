// Shared by the content and preset suites: a simulated-pad fixture that
// releases the legacy tables a test gave the device, and the report log as
// a compact text ("g170 s150 g152": gets and sets by id, status polls left
// out).
#pragma once

#include <string>
#include <vector>

#include "device/region_table.h"
#include "display/region_refresh.h"
#include "support/sim_fixture.h"

namespace morvane::content::testing {

class ContentFixture : public morvane::sim::SimFixture {
  protected:
    void TearDown() override {
        if (device != nullptr)
            morvane::regions::release_device_tables(device);
        SimFixture::TearDown();
    }

    // Gives the device the pad's current legacy table, as opening does.
    void load_table() { ASSERT_TRUE(morvane::regions::refresh_device_table(device)); }

    std::string compact() const { return compact_log(pad->log()); }

    static std::string compact_log(const std::vector<morvane::sim::LogEntry> &log) {
        std::string text;
        for (const auto &entry : log) {
            if (entry.direction == morvane::sim::Direction::Get && entry.id == 13)
                continue;
            if (!text.empty())
                text += ' ';
            text += entry.direction == morvane::sim::Direction::Get ? 'g' : 's';
            text += std::to_string(entry.id);
        }
        return text;
    }

    // Bytes of the last access to `id`.
    std::vector<uint8_t> last_set(uint8_t id) const {
        const auto entry = pad->last(morvane::sim::Direction::Set, id);
        return entry ? entry->bytes : std::vector<uint8_t>{};
    }

    // Status polls logged after the last access to `id` in `direction`.
    size_t polls_after_last(morvane::sim::Direction direction, uint8_t id) const {
        const auto log = pad->log();
        size_t polls = 0;
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->direction == direction && it->id == id)
                return polls;
            if (it->direction == morvane::sim::Direction::Get && it->id == 13)
                ++polls;
        }
        return polls;
    }

    std::string last_error() const { return morvane_get_last_error(); }
};

}  // namespace morvane::content::testing
