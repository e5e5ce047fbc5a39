// The display content model of the simulated pad behind reports 140 to
// 172: device regions (index 150, region 152, delete 153), screens (index
// 160, screen 162, delete 163, edit 164, active screen 171), resources
// (index 140, information 141, blocks 142, delete 143, availability 144)
// and the limits (170). Reading a region or a screen moves its index on to
// the next; resource blocks are read and written through a block cursor
// that setting the resource index resets.
//
// Each kind has a working layer (what reads return and writes change), a
// saved layer and a factory layer. Report 172 with 1 saves the working
// layer, with 0 discards it (back to the saved one), with 90 returns both
// to the factory layer and screen 1. A device region written with 152 (or
// deleted with 153) also shows in the pad's legacy region table (report
// 110), as a pad mirrors it.
//
// Factory state: device regions 1 to region_count as the legacy defaults
// (signing container, "OK" and "Cancel"); screen 1, the splash screen
// (time-out 3, then screen 2, no regions); screen 2, the signature screen
// (regions 1, 2 and 3, each followed by screen 1); screens 3 to 8 empty;
// no resources, 4096 bytes of room; screen 1 active.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {

enum class ContentLayer { Working, Saved, Factory };

inline constexpr uint8_t kContentScreenCount = 8;
inline constexpr uint8_t kContentResourceCount = 16;
inline constexpr uint32_t kContentResourceSpace = 4096;
inline constexpr uint8_t kContentRegionsPerScreen = 30;
inline constexpr size_t kScreenReportLength = 80;

// The report bytes of a device region (byte 0 152, the pad's caption
// length + 34 bytes); empty when the region does not exist.
std::vector<uint8_t> device_region(const SimPad &pad, ContentLayer layer, uint8_t number);
// Replaces a device region; its number is byte 1 of `report`.
void put_device_region(SimPad &pad, ContentLayer layer, std::span<const uint8_t> report);

// The 80 report bytes of a screen (byte 0 162); empty when there is none.
std::vector<uint8_t> screen_report(const SimPad &pad, ContentLayer layer, uint8_t number);
// Replaces a screen; its number is byte 1 of `report`.
void put_screen(SimPad &pad, ContentLayer layer, std::span<const uint8_t> report);

struct SimResource {
    uint8_t type = 0;
    std::vector<uint8_t> data;
};
std::optional<SimResource> resource(const SimPad &pad, ContentLayer layer, uint8_t number);
void put_resource(SimPad &pad, ContentLayer layer, uint8_t number, SimResource value);

// The checksum the pad reports for a resource (CRC-32).
uint32_t resource_checksum(std::span<const uint8_t> data);

// The pad's registers.
uint8_t active_screen(const SimPad &pad);
uint8_t region_index(const SimPad &pad);
uint8_t screen_index(const SimPad &pad);

}  // namespace morvane::sim
