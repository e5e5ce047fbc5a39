// Input for simulated pads as the end-to-end tests send it: simpad-run's
// "input N HEX" control command, and pen reports that carry a tag.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace morvane::testing {

// "input N HEX" for the report (pad N, 0 the first).
inline std::string input_command(int pad, const std::vector<uint8_t> &report) {
    std::string line = "input " + std::to_string(pad) + " ";
    char hex[3];
    for (uint8_t byte : report) {
        std::snprintf(hex, sizeof hex, "%02X", byte);
        line += hex;
    }
    return line;
}

// A pen report (id 1), pen down, whose x and y carry `tag` (32 bits).
inline std::vector<uint8_t> tagged_coordinate(uint32_t tag) {
    return {1,
            0x01,
            static_cast<uint8_t>(tag),
            static_cast<uint8_t>(tag >> 8),
            static_cast<uint8_t>(tag >> 16),
            static_cast<uint8_t>(tag >> 24)};
}

}  // namespace morvane::testing
