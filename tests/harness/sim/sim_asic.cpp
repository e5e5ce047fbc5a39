// The simulated sensing chip: a file of 256 registers written one at a time
// through report 44 and read eight at a time through report 43, starting
// at the register last written; report 42 with its hardware-reset bit puts
// the file back to its power-on values.
#include <array>
#include <memory>
#include <vector>

#include "sim/sim_pad.h"

namespace morvane::sim {

namespace {

constexpr uint8_t kResetId = 42;
constexpr uint8_t kRegisterGetId = 43;
constexpr uint8_t kRegisterSetId = 44;
constexpr uint8_t kHardwareResetBit = 0x01;
constexpr size_t kWindow = 8;

struct RegisterFile {
    std::array<uint8_t, 256> values{};
    uint8_t window = 0;  // first register a read returns

    // Power-on values: the chip's signature 0x5a10 in registers 0 and 1.
    void power_on() {
        values.fill(0);
        values[0] = 0x10;
        values[1] = 0x5a;
        window = 0;
    }
};

void install_asic(SimPad &pad) {
    if (!pad.declares(kRegisterGetId))
        return;
    auto file = std::make_shared<RegisterFile>();
    file->power_on();

    pad.install(kRegisterGetId, ReportHandler{[file](SimPad &, std::span<uint8_t> bytes) {
                                                  for (size_t i = 0; i < kWindow; ++i)
                                                      bytes[1 + i] =
                                                          file->values[(file->window + i) & 0xFF];
                                                  return true;
                                              },
                                              nullptr});
    pad.install(kRegisterSetId,
                ReportHandler{nullptr, [file](SimPad &p, std::span<const uint8_t> bytes) {
                                  file->values[bytes[1]] = bytes[2];
                                  file->window = bytes[1];
                                  p.store(kRegisterSetId, bytes);
                                  return true;
                              }});
    pad.install(kResetId, ReportHandler{nullptr, [file](SimPad &p, std::span<const uint8_t> bytes) {
                                            if ((bytes[1] & kHardwareResetBit) != 0)
                                                file->power_on();
                                            p.store(kResetId, bytes);
                                            return true;
                                        }});
}

const RegisterInstaller registered(install_asic);

}  // namespace

}  // namespace morvane::sim
