// Reports the pad answers from storage: a set stores the bytes, a get
// returns what was stored. The initial bytes follow the profile.
#include <string>
#include <vector>

#include "sim/sim_builtin.h"
#include "sim/sim_pad.h"
#include "support/byte_helpers.h"

namespace morvane::sim {

namespace {

// A zeroed report of the pad's length with its id in byte 0.
std::vector<uint8_t> blank(const SimPad &pad, uint8_t id) {
    std::vector<uint8_t> bytes(pad.report_length(id), 0);
    if (!bytes.empty())
        bytes[0] = id;
    return bytes;
}

using test_support::put_le16;

// Digitizer resolution: twenty points per display pixel.
constexpr uint16_t kPointsPerPixel = 20;
uint16_t digitizer_width(const Profile &p) {
    return static_cast<uint16_t>((p.width != 0 ? p.width : 240) * kPointsPerPixel);
}
uint16_t digitizer_height(const Profile &p) {
    return static_cast<uint16_t>((p.height != 0 ? p.height : 64) * kPointsPerPixel);
}

// Report 100: the display information.
std::vector<uint8_t> display_info(const SimPad &pad) {
    const Profile &p = pad.profile();
    std::vector<uint8_t> bytes = blank(pad, 100);
    put_le16(bytes, 1, p.width);
    put_le16(bytes, 3, p.height);
    bytes[5] = p.color_depth;
    bytes[6] = p.text_width;
    bytes[7] = p.text_height;
    bytes[8] = p.region_count;
    bytes[9] = p.max_caption_length;
    return bytes;
}

// Report 11: the capabilities.
std::vector<uint8_t> capabilities(const SimPad &pad) {
    const Profile &p = pad.profile();
    std::vector<uint8_t> bytes = blank(pad, 11);
    put_le16(bytes, 1, 0x00FF);                                   // supported_reports
    bytes[3] = 0x03;                                              // coordinate_modes
    bytes[5] = !p.has_display ? 0 : (p.color_depth > 1 ? 2 : 1);  // display_id
    bytes[6] = 8;                                                 // brightness_levels
    bytes[7] = 8;                                                 // contrast_levels
    bytes[8] = p.color_depth;
    put_le16(bytes, 9, p.width);
    put_le16(bytes, 11, p.height);
    put_le16(bytes, 13, digitizer_width(p));
    put_le16(bytes, 15, digitizer_height(p));
    put_le16(bytes, 17, 0);                        // coordinate_xmin
    put_le16(bytes, 19, digitizer_width(p) - 1);   // coordinate_xmax
    put_le16(bytes, 21, 0);                        // coordinate_ymin
    put_le16(bytes, 23, digitizer_height(p) - 1);  // coordinate_ymax
    put_le16(bytes, 25, 0);                        // calibration_xmin
    put_le16(bytes, 27, digitizer_width(p) - 1);   // calibration_xmax
    put_le16(bytes, 29, 0);                        // calibration_ymin
    put_le16(bytes, 31, digitizer_height(p) - 1);  // calibration_ymax
    bytes[41] = p.card_reader ? 1 : 0;             // mag_reader_id
    bytes[45] = p.screens_and_resources ? 1 : 0;
    return bytes;
}

// Report 22: kernel 1.4.2, firmware 2.3.87, ASIC signature 0x5a10.
std::vector<uint8_t> version(const SimPad &pad) {
    std::vector<uint8_t> bytes = blank(pad, 22);
    const uint8_t values[] = {1, 4, 2, 2, 3, 87};
    for (size_t i = 0; i < sizeof values; ++i) bytes[1 + i] = values[i];
    put_le16(bytes, 7, 0x5a10);
    return bytes;
}

// Report 23: the coordinate range of the digitizer.
std::vector<uint8_t> coordinate_range(const SimPad &pad) {
    const Profile &p = pad.profile();
    std::vector<uint8_t> bytes = blank(pad, 23);
    put_le16(bytes, 3, digitizer_width(p) - 1);
    put_le16(bytes, 7, digitizer_height(p) - 1);
    return bytes;
}

// Report 16: one contact.
std::vector<uint8_t> contact_count(const SimPad &pad) {
    std::vector<uint8_t> bytes = blank(pad, 16);
    bytes[1] = 1;
    return bytes;
}

// Report 26: a table derived from the pad's path, so pads of one profile
// share an identifier and pads of different paths do not.
std::vector<uint8_t> error_correction_table(const SimPad &pad) {
    std::vector<uint8_t> bytes = blank(pad, 26);
    uint32_t state = 2166136261u;
    for (char c : pad.profile().path) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
    for (size_t i = 1; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Report 27: a serial number text.
std::vector<uint8_t> serial_number(const SimPad &pad) {
    std::vector<uint8_t> bytes = blank(pad, 27);
    const std::string serial = "SIM-0001";
    for (size_t i = 0; i < serial.size(); ++i) bytes[1 + i] = static_cast<uint8_t>(serial[i]);
    return bytes;
}

void store_if_declared(SimPad &pad, uint8_t id, const std::vector<uint8_t> &bytes) {
    if (pad.declares(id) && !bytes.empty())
        pad.store(id, bytes);
}

}  // namespace

void install_stored_reports(SimPad &pad) {
    // Reports without initial bytes of their own read as zeros until set.
    for (uint8_t id : {10, 15, 20, 21, 28, 40, 41, 91, 92, 102, 131})
        store_if_declared(pad, id, blank(pad, id));
    store_if_declared(pad, 11, capabilities(pad));
    store_if_declared(pad, 16, contact_count(pad));
    store_if_declared(pad, 22, version(pad));
    store_if_declared(pad, 23, coordinate_range(pad));
    store_if_declared(pad, 26, error_correction_table(pad));
    store_if_declared(pad, 27, serial_number(pad));
    store_if_declared(pad, 100, display_info(pad));
}

}  // namespace morvane::sim
