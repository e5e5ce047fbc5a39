// Record bytes and region records for the legacy region tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/record_compare.h"
#include "morvane/morvane-regions.h"

namespace morvane::regions::testing {

inline constexpr uint8_t kCaption = 20;
inline constexpr size_t kRecord = kCaption + 29;  // 49

// A record of `length` bytes with the common part filled with distinct
// values: flags byte 0xFF (bits 5 to 7 must be ignored), colours
// foreground R 0x11 G 0x12 B 0x13 A 0x14, background R 0x21 G 0x22 B 0x23
// A 0x24.
inline std::vector<uint8_t> record_bytes(uint8_t number, uint8_t type, size_t length = kRecord) {
    std::vector<uint8_t> r(length, 0);
    r[0] = number;
    r[1] = type;
    r[2] = 0xFF;
    r[3] = 0x7E;
    r[4] = 0x04, r[5] = 0x03, r[6] = 0x02, r[7] = 0x01;  // reserved_2 0x01020304
    r[8] = 0x0A, r[9] = 0x01;                            // x1 266
    r[10] = 0xEF, r[11] = 0x00;                          // x2 239
    r[12] = 0x05, r[13] = 0x00;                          // y1 5
    r[14] = 0x3F, r[15] = 0x00;                          // y2 63
    const uint8_t colours[] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
    std::memcpy(r.data() + 16, colours, sizeof colours);
    return r;
}

inline morvane_color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    morvane_color c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    return c;
}

// All bytes zero, whatever view is looked at.
inline morvane_device_region_info zeroed() {
    morvane_device_region_info region;
    std::memset(&region, 0, sizeof region);
    return region;
}

inline morvane_device_region_info button(uint8_t number, const char *caption) {
    morvane_device_region_info region = zeroed();
    region.common.region_number = number;
    region.common.region_type = MORVANE_REGION_TYPE_BUTTON;
    region.common.accept_touch = 1;
    region.common.visible = 1;
    region.common.in_use = 1;
    region.common.x1 = 100;
    region.common.x2 = 140;
    region.common.y1 = 48;
    region.common.y2 = 63;
    region.common.color_foreground = rgba(0x30, 0x20, 0x10, 0xFF);
    region.common.color_background = rgba(0xEE, 0xDD, 0xCC, 0x80);
    region.button.parent = 1;
    region.button.enable = 1;
    region.button.clear_on_select = 1;
    std::strncpy(region.button.caption, caption, sizeof region.button.caption - 1);
    return region;
}

inline bool same(const morvane_device_region_info &a, const morvane_device_region_info &b) {
    return morvane::testing_support::same_record(a, b);
}

}  // namespace morvane::regions::testing

#include "device/region_table.h"
#include "display/region_refresh.h"
#include "support/sim_fixture.h"

namespace morvane::regions::testing {

// A simulated pad of caption length 20 and three regions. Tables the
// device held are released before the record is freed.
class LegacyRegionFixture : public morvane::sim::SimFixture {
  protected:
    void TearDown() override {
        for (morvane_device *record : tabled_) release_device_tables(record);
        SimFixture::TearDown();
    }

    // Gives `record` the pad's current table, as opening does.
    void load_table(morvane_device *record) {
        tabled_.push_back(record);
        ASSERT_TRUE(refresh_device_table(record));
    }
    void track(morvane_device *record) { tabled_.push_back(record); }

    // The record bytes of one slot of what the pad answered to the last
    // table read.
    std::vector<uint8_t> answered_slot(uint8_t report, uint8_t number) const {
        const auto entry = pad->last(morvane::sim::Direction::Get, report);
        if (!entry)
            return {};
        const size_t start = 1 + (number - 1) * kRecord;
        return std::vector<uint8_t>(entry->bytes.begin() + start,
                                    entry->bytes.begin() + start + kRecord);
    }

  private:
    std::vector<morvane_device *> tabled_;
};

}  // namespace morvane::regions::testing
