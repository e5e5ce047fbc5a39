// Simulated pen input (report 253): the pad acts as if the pen touched it
// at the given point and sends the matching input report.
#include <array>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/feature_access.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-maintenance.h"

namespace {

constexpr uint8_t kSimulatedInputReport = 253;
constexpr size_t kSimulatedInputLength = 67;
constexpr uint8_t kPenCommand = 'd';
constexpr size_t kCoordinateTypeByte = 2;
constexpr size_t kPenStateByte = 6;
constexpr int kXByte = 7;  // little-endian, bytes 7-8
constexpr int kYByte = 9;  // little-endian, bytes 9-10
// Sample flags as the pad's own coordinates carry them: bit 4 the pen as
// data source, bit 0 the tip.
constexpr uint8_t kPenUp = 0x10;
constexpr uint8_t kPenDown = 0x11;

}  // namespace

extern "C" {

morvane_error_code morvane_simulate_pen_input(morvane_device *device,
                                              morvane_pen_coordinate *coordinate) {
    MORVANE_FUNCTION_SCOPE();
    if (coordinate == nullptr) {
        MORVANE_REPORT_ERROR("Parameter passed into morvane_simulate_pen_input was null.");
        return MORVANE_CODE_ERROR;
    }
    std::array<uint8_t, kSimulatedInputLength> report{};
    report[0] = kSimulatedInputReport;
    report[1] = kPenCommand;
    report[kCoordinateTypeByte] = coordinate->coordinate_type;
    report[kPenStateByte] = coordinate->pen_down != 0 ? kPenDown : kPenUp;
    morvane::put2(report.data(), kXByte, coordinate->x);
    morvane::put2(report.data(), kYByte, coordinate->y);
    // Any nonzero driver result is success for this report.
    if (morvane_hid_set_feature_report(device, report.data(), report.size()) != MORVANE_CODE_ERROR)
        return MORVANE_CODE_SUCCESS;
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unable to set report: %s",
                morvane_get_last_error_internal());
    return MORVANE_CODE_ERROR;
}

}  // extern "C"
