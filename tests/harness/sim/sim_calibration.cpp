// Calibration (130, with the calibrating flag of the status report), the
// calibration data it leaves (131) and the stored pen (50) and touch (60)
// parameters of the simulated pad.
#include "sim/sim_calibration.h"
#include "support/byte_helpers.h"

#include <array>
#include <string>
#include <vector>

namespace morvane::sim {

namespace {

constexpr uint8_t kPenId = 50;
constexpr uint8_t kTouchId = 60;
constexpr uint8_t kCalibrateId = 130;
constexpr uint8_t kCalibrationDataId = 131;
constexpr uint8_t kStatusId = 13;

constexpr uint8_t kStart = 0;
constexpr uint8_t kCancel = 253;

// Report 130, byte 1: bit 0 calibration mode, bits 3-7 the point.
constexpr uint8_t kModeBit = 0x01;
constexpr int kPointShift = 3;
// Status byte 2: bit 0 calibration required, bit 1 calibrating.
constexpr size_t kStatusStateByte = 2;
constexpr uint8_t kRequiredBit = 0x01;
constexpr uint8_t kCalibratingBit = 0x02;

// The order in which the pad shows its points.
constexpr std::array<uint8_t, 5> kPoints = {0, 2, 4, 6, 8};

void set_state(SimPad &pad, bool running, uint8_t point) {
    const uint8_t state[2] = {
        kCalibrateId, static_cast<uint8_t>(running ? (kModeBit | point << kPointShift) : 0)};
    pad.store(kCalibrateId, state);

    std::vector<uint8_t> status = pad.stored(kStatusId);
    if (running)
        status[kStatusStateByte] |= kCalibratingBit;
    else
        status[kStatusStateByte] &= static_cast<uint8_t>(~kCalibratingBit);
    pad.store(kStatusId, status);
}

void finish(SimPad &pad) {
    set_state(pad, false, 0);
    std::vector<uint8_t> status = pad.stored(kStatusId);
    status[kStatusStateByte] &= static_cast<uint8_t>(~kRequiredBit);
    pad.store(kStatusId, status);
    std::vector<uint8_t> data = pad.stored(kCalibrationDataId);
    data[2] = 1;  // is_calibrated
    pad.store(kCalibrationDataId, data);
}

bool calibrate_set(SimPad &pad, std::span<const uint8_t> bytes) {
    switch (bytes[1]) {
        case kStart:
            set_state(pad, true, kPoints.front());
            return true;
        case kCancel:
            set_state(pad, false, 0);
            return true;
        default:
            pad.violation("calibration command " + std::to_string(bytes[1]) + " is not 0 or 253");
            return false;
    }
}

using test_support::put_le16;

// Factory pen parameters: proximity 100, thresholds 40 and 60, averaging
// 4 and 2, offset interval 1000, debounce 2/2/3/3, error and offset
// correction on, interrupt rate 200.
std::vector<uint8_t> pen_defaults(const SimPad &pad) {
    std::vector<uint8_t> bytes(pad.report_length(kPenId), 0);
    bytes[0] = kPenId;
    put_le16(bytes, 1, 100);
    put_le16(bytes, 3, 40);
    put_le16(bytes, 5, 60);
    bytes[7] = 4;
    bytes[8] = 2;
    put_le16(bytes, 9, 1000);
    bytes[11] = 2;
    bytes[12] = 2;
    bytes[13] = 3;
    bytes[14] = 3;
    bytes[15] = 0x11;
    put_le16(bytes, 16, 200);
    return bytes;
}

// Factory touch parameters: averaging 4 and 2, slopes -20 and -10, minimum
// slope 5, pressures 300 and 500, gain 8, unit scales and no offsets.
std::vector<uint8_t> touch_defaults(const SimPad &pad) {
    std::vector<uint8_t> bytes(pad.report_length(kTouchId), 0);
    bytes[0] = kTouchId;
    bytes[1] = 4;
    bytes[2] = 2;
    put_le16(bytes, 3, static_cast<uint16_t>(-20));
    put_le16(bytes, 5, static_cast<uint16_t>(-10));
    bytes[7] = 5;
    put_le16(bytes, 8, 300);
    put_le16(bytes, 10, 500);
    bytes[12] = 8;
    put_le16(bytes, 14, 1024);
    put_le16(bytes, 18, 1024);
    return bytes;
}

void install_calibration(SimPad &pad) {
    if (pad.declares(kPenId))
        pad.store(kPenId, pen_defaults(pad));
    if (pad.declares(kTouchId))
        pad.store(kTouchId, touch_defaults(pad));
    if (!pad.declares(kCalibrateId))
        return;
    const uint8_t idle[2] = {kCalibrateId, 0};
    pad.store(kCalibrateId, idle);
    // Gets answer the stored state; sets are commands, never stored as sent.
    pad.install(kCalibrateId, ReportHandler{nullptr, calibrate_set});
}

const RegisterInstaller registered(install_calibration);

}  // namespace

bool calibrating(const SimPad &pad) {
    return (pad.stored(kStatusId)[kStatusStateByte] & kCalibratingBit) != 0;
}

void touch_calibration_point(SimPad &pad) {
    std::lock_guard lock(pad.mutex());
    if (!calibrating(pad))
        return;
    const uint8_t point = static_cast<uint8_t>(pad.stored(kCalibrateId)[1] >> kPointShift);
    for (size_t i = 0; i + 1 < kPoints.size(); ++i) {
        if (kPoints[i] == point) {
            set_state(pad, true, kPoints[i + 1]);
            return;
        }
    }
    finish(pad);
}

}  // namespace morvane::sim
