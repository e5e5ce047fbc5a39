// The simulated pad's error-correction table and serial number.
#include "sim/sim_identity.h"

#include <algorithm>
#include <vector>

namespace morvane::sim {

namespace {

// Fills the pad's identity reports when the pad is set up: report 26 with a table derived from the
// profile path and report 27 with kSimSerialNumber, each only if the profile declares that report.
// The setters build the whole report, id byte first, and store it on the pad.
constexpr uint8_t kErrorCorrectionReport = 26;
constexpr uint8_t kSerialReport = 27;
constexpr size_t kSerialReportLength = 35;

void install_identity(SimPad &pad) {
    if (pad.declares(kErrorCorrectionReport))
        set_error_correction_data(pad, known_error_correction_data(pad.profile().path));
    if (pad.declares(kSerialReport))
        set_serial_text(pad, kSimSerialNumber);
}

const RegisterInstaller registered{&install_identity};

}  // namespace

std::array<uint8_t, kErrorCorrectionDataLength> known_error_correction_data(std::string_view path) {
    uint8_t seed = 0;
    // An 8-bit hash of the path (times 31 plus each byte, modulo 256), so equal paths give equal
    // tables.
    for (char c : path) seed = static_cast<uint8_t>(seed * 31 + static_cast<uint8_t>(c));
    std::array<uint8_t, kErrorCorrectionDataLength> data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 13 + 5) ^ seed ^ (i >> 8));
    return data;
}

void set_error_correction_data(SimPad &pad, std::span<const uint8_t> data) {
    // 2049 bytes with the id first; shorter data leaves the rest 0.
    std::vector<uint8_t> bytes(1 + kErrorCorrectionDataLength, 0);
    bytes[0] = kErrorCorrectionReport;
    std::copy_n(data.begin(), std::min(data.size(), kErrorCorrectionDataLength), bytes.begin() + 1);
    pad.store(kErrorCorrectionReport, bytes);
}

void set_serial_field(SimPad &pad, std::span<const uint8_t> field) {
    // 35 bytes: the id, 32 field bytes and two trailing zeros.
    std::vector<uint8_t> bytes(kSerialReportLength, 0);
    bytes[0] = kSerialReport;
    std::copy_n(field.begin(), std::min(field.size(), kSerialFieldLength), bytes.begin() + 1);
    pad.store(kSerialReport, bytes);
}

void set_serial_text(SimPad &pad, std::string_view text) {
    std::vector<uint8_t> field(text.begin(), text.end());
    set_serial_field(pad, field);
}

void erase_serial(SimPad &pad) {
    const std::vector<uint8_t> field(kSerialFieldLength, 0xFF);
    set_serial_field(pad, field);
}

}  // namespace morvane::sim
