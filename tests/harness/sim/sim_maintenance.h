// Maintenance behaviour of the simulated pad: firmware pages (report 25)
// and the download status (29), serial-number writes guarded by the
// pad's write key (27), error-correction table writes (26), the
// second-generation maintenance state machine of report 230 and simulated
// pen input (253), which the pad answers with an input report that the
// next read delivers.
//
// Report 230: a request selects a command by byte 1 (and bytes 2-3); the
// queries (tuning status, hardware configuration, GUID) leave a reply that
// the next reads of report 230 return, byte 1 echoing the request's byte
// 1. Tuning runs through the four stylus locations as the test calls
// advance_tuning(); an abort ends it with the aborted bit set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {

struct FirmwarePage {
    uint32_t address = 0;
    std::array<uint8_t, 128> data{};
    uint8_t checksum = 0;
};

// Pages in the order they were written.
std::vector<FirmwarePage> firmware_pages(const SimPad &pad);
// The last download status written, if any.
std::optional<uint16_t> download_status(const SimPad &pad);

// The write key the pad's firmware expects in bytes 33 and 34 of a serial
// write; a pad starts with the library's build setting. A write with
// another key is refused and leaves the stored number as it was.
void set_serial_write_key(SimPad &pad, uint8_t first, uint8_t second);

struct TuningStatus {
    bool mode = false;     // tuning under way
    bool aborted = false;  // the last tuning was aborted
    uint8_t state = 0;     // stylus location 0 to 3
    uint8_t gain = 0;
};
TuningStatus tuning_status(const SimPad &pad);
// The pen did what the pad asked for at the current location: the pad
// moves to the next one; after the last one tuning ends. Nothing happens
// while the pad is not tuning.
void advance_tuning(SimPad &pad);
// Overrides the tuning byte (byte 2 of the status reply: bit 0 mode, bit 1
// aborted, bits 2-7 state) and the gain the pad reports.
void set_tuning_byte(SimPad &pad, uint8_t byte, uint8_t gain);

// The USB product id the pad would enumerate with after a reboot.
uint16_t product_id(const SimPad &pad);
void set_hardware_configuration(SimPad &pad, uint8_t configuration);
std::array<uint8_t, 16> hardware_guid(const SimPad &pad);
int reboots(const SimPad &pad);

// The hardware configuration and GUID a new pad reports.
inline constexpr uint8_t kSimHardwareConfiguration = 0xA7;
inline constexpr std::array<uint8_t, 16> kSimHardwareGuid = {
    0x3c, 0x1f, 0x5e, 0x77, 0x90, 0x2a, 0x4b, 0xd1, 0x8e, 0x06, 0xc4, 0x55, 0x12, 0xfa, 0x69, 0x0b};
inline constexpr uint8_t kSimTuningGain = 12;

}  // namespace morvane::sim
