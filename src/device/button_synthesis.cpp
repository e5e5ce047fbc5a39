// Button events from extended coordinates: a press that begins on a button
// region gives down (250), moves give move (251), lifting on a button gives
// press (253) and leaving the buttons gives up (252).
#include "base/byte_order.h"
#include "device/input_parse.h"

namespace morvane::input {

namespace {

constexpr uint8_t kButtonDown = 250;
constexpr uint8_t kButtonMove = 251;
constexpr uint8_t kButtonUp = 252;
constexpr uint8_t kButtonPress = 253;

bool has_table(const RegionView &view) {
    return view.open && view.regions != nullptr;
}

bool in_table(const RegionView &view, uint8_t region) {
    return region != 0 && region <= view.region_count;
}

bool lands_on_button(const RegionView &view, uint8_t region) {
    return in_table(view, region) &&
           view.regions[region - 1].common.region_type == MORVANE_REGION_TYPE_BUTTON;
}

void plain_coordinate(morvane_hid_input_extended_coordinate &plain, uint8_t flags, uint16_t x,
                      uint16_t y, uint8_t region) {
    plain.report_id = 2;
    plain.sample_info.common.down = flags & 0x01;
    plain.sample_info.common.data_source = flags & 0x10;
    plain.x = x;
    plain.y = y;
    plain.region = region;
}

void button_event(morvane_hid_input_button &event, uint8_t id, uint16_t x, uint16_t y,
                  morvane_device_region_info *region) {
    event.report_id = id;
    event.x = x;
    event.y = y;
    event.region = region;
}

}  // namespace

void synthesise_button(const RegionView &view, ButtonState state, const uint8_t *bytes,
                       morvane_input_report &report) {
    const uint8_t flags = bytes[1];
    const auto x = static_cast<uint16_t>(get2(bytes, 2));
    const auto y = static_cast<uint16_t>(get2(bytes, 4));
    const uint8_t region = bytes[6];
    const bool tip_down = (flags & 0x01) != 0;

    // Without a table of an open record there are no buttons, and a press
    // under way is left for the table to come back.
    if (!has_table(view)) {
        plain_coordinate(report.extended_coordinate, flags, x, y, region);
        return;
    }

    if (lands_on_button(view, region)) {
        morvane_device_region_info *under_pen = &view.regions[region - 1];
        if (state.down == 0) {
            state.down = 1;
            state.last = region;
            button_event(report.button_down, kButtonDown, x, y, under_pen);
        } else if (tip_down) {
            button_event(report.button_move, kButtonMove, x, y, under_pen);
        } else {
            state.down = 0;
            button_event(report.button_press, kButtonPress, x, y, under_pen);
        }
        return;
    }
    if (state.down != 0) {
        state.down = 0;
        // The slot where the press began; open resets the state, so it is
        // always inside the table, but an outside value must not index it.
        morvane_device_region_info *pressed =
            in_table(view, state.last) ? &view.regions[state.last - 1] : nullptr;
        button_event(report.button_up, kButtonUp, x, y, pressed);
        return;
    }
    plain_coordinate(report.extended_coordinate, flags, x, y, region);
}

}  // namespace morvane::input
