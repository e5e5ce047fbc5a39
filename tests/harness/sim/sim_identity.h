// Identity reports of the simulated pad: a known error-correction table
// (report 26), so the device identifier is known, and a stored serial
// number (report 27) with an "erased" variant of all 0xFF.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/sim_pad.h"

namespace morvane::sim {

inline constexpr size_t kErrorCorrectionDataLength = 2048;
inline constexpr size_t kSerialFieldLength = 32;
inline constexpr std::string_view kSimSerialNumber = "MVS-SIM-000042";

// The 2048 table bytes a pad of `path` holds: a fixed pattern mixed with
// the path, so pads of one path share an identifier and others do not.
std::array<uint8_t, kErrorCorrectionDataLength> known_error_correction_data(std::string_view path);

// Replaces the table bytes (the id byte stays 26).
void set_error_correction_data(SimPad &pad, std::span<const uint8_t> data);

// The stored serial field (bytes 1 to 32 of report 27), raw; shorter
// input is padded with 0, longer input cut.
void set_serial_field(SimPad &pad, std::span<const uint8_t> field);
void set_serial_text(SimPad &pad, std::string_view text);
// An erased field: all 32 bytes 0xFF.
void erase_serial(SimPad &pad);

}  // namespace morvane::sim
