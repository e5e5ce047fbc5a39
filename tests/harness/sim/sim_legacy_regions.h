// The legacy region store of the simulated pad behind reports 110 to 115:
// a working layer (what 110 returns and 112, 113, 114 change), a committed
// layer (what 115 saves into or restores from) and a factory layer (what
// 111 returns). Every pad starts with three regions in all layers: a
// signing container and the buttons "OK" and "Cancel".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {

enum class RegionLayer { Working, Committed, Factory };

// Region numbers of the default regions.
inline constexpr uint8_t kSigningRegion = 1;
inline constexpr uint8_t kOkRegion = 2;
inline constexpr uint8_t kCancelRegion = 3;

// Flag bits of a record's byte 2.
inline constexpr uint8_t kAcceptTouch = 1, kVisible = 4, kInUse = 8, kHasFrame = 16;

// One slot's record bytes (the pad's caption length + 29); empty when the
// slot does not exist.
std::vector<uint8_t> legacy_region(const SimPad &pad, RegionLayer layer, uint8_t number);

// Replaces a slot; the region number is byte 0 of `record`. Shorter records
// are padded with 0, longer ones cut.
void put_legacy_region(SimPad &pad, RegionLayer layer, std::span<const uint8_t> record);

// The default record of a slot for a pad of this caption length (an empty
// slot beyond the three defaults).
std::vector<uint8_t> default_legacy_region(uint8_t number, uint8_t caption_length);

}  // namespace morvane::sim
