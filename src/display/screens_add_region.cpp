// Adding a region to a screen record in memory.
#include <algorithm>

#include "base/log.h"
#include "morvane/morvane-content.h"

namespace {

// What a screen report carries; a longer list would never reach the pad.
constexpr size_t kScreenEntries = 30;
constexpr size_t kListMember = sizeof(morvane_hid_feature_screen{}.region_list);

}  // namespace

extern "C" int morvane_add_region_to_screen(morvane_hid_feature_screen *screen, int region,
                                            int next) {
    MORVANE_FUNCTION_SCOPE();
    if (screen == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_add_region_to_screen was null.");
        return 0;
    }
    const auto region_number = static_cast<uint8_t>(region);
    const auto next_screen = static_cast<uint8_t>(next);
    // Never past the entries the record holds, whatever the count says.
    const size_t held = std::min<size_t>(screen->region_count, kListMember);
    for (size_t i = 0; i < held; ++i) {
        if (screen->region_list[i] == region_number) {
            screen->screen_next_list[i] = next_screen;
            return 1;
        }
    }
    if (screen->region_count >= kScreenEntries) {
        MORVANE_REPORT_ERROR("Screen already holds %u regions, unable to add region %u.",
                             static_cast<unsigned>(screen->region_count),
                             static_cast<unsigned>(region_number));
        return 0;
    }
    screen->region_list[screen->region_count] = region_number;
    screen->screen_next_list[screen->region_count] = next_screen;
    ++screen->region_count;
    return 1;
}
