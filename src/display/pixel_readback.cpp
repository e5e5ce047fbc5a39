// Reading display pixels back: the start position (report 104), then the
// pixels from there (report 105).
#include <algorithm>

#include "base/log.h"
#include "device/feature_access.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-driver.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace morvane::display {

namespace {

constexpr uint8_t kPositionId = 104;
// The report is laid out as the report id, the low byte of x, a zero byte, the low byte of y and a
// zero byte.
constexpr size_t kPositionLength = 5;
// The position report carries one byte per coordinate.
constexpr unsigned kPositionLimit = 256;

using Pixels = morvane_hid_feature_pixel_values;
// In the read report, pixel data starts at byte 7 with four bytes per pixel. The record holds at
// most 256 pixels.
constexpr size_t kFirstPixel = 7;
constexpr size_t kBytesPerPixel = 4;
constexpr size_t kMaxPixels = 256;

void log_unable_to_get() {
    MORVANE_LOG(MORVANE_DEBUG_LEVEL_WARNING, "Unable to get report: %s",
                morvane_get_last_error_internal());
}

bool send_position(morvane_device *device, uint16_t x, uint16_t y) {
    uint8_t position[kPositionLength] = {kPositionId, static_cast<uint8_t>(x & 0xFF), 0,
                                         static_cast<uint8_t>(y & 0xFF), 0};
    // Only a return of exactly 1 counts as sent. Any other result fails the whole read-back.
    return morvane_hid_set_feature_report(device, position, sizeof position) == 1;
}

void decode_pixels(const report::Buffer &buffer, Pixels &pixels) {
    report::decode(morvane::layouts::pixel_values.fields, buffer.data(), &pixels);
    pixels.report_id = buffer[0];
    // The pixel count comes from the pad and is capped at 256, so a claimed 300 decodes only 256
    // pixels and never reads past the record's array.
    const size_t count = std::min<size_t>(pixels.number_of_pixels, kMaxPixels);
    for (size_t i = 0; i < kMaxPixels; ++i) {
        argb &pixel = pixels.color_data.color[i];
        if (i >= count) {
            // Entries past the count are zeroed, so no colour from an earlier call survives in the
            // record.
            pixel = argb{};
            continue;
        }
        const uint8_t *wire = buffer.data() + kFirstPixel + kBytesPerPixel * i;
        // The four bytes are taken in wire order. For example, pixel 2 starts at byte 7 + 4 * 2 =
        // 15.
        pixel = argb{wire[0], wire[1], wire[2], wire[3]};
    }
}

}  // namespace

}  // namespace morvane::display

using namespace morvane;

extern "C" {

// Reads start_x and start_y from the caller's record, then overwrites the whole record with the
// decoded report. The position is sent before the pixel report is read, so the read starts from
// that position.
morvane_error_code morvane_get_pixels(morvane_device *device,
                                      morvane_hid_feature_pixel_values *pixel_values) {
    MORVANE_FUNCTION_SCOPE();
    const uint16_t x = pixel_values->start_x;
    const uint16_t y = pixel_values->start_y;
    // Only the low byte would reach the pad, which would then read another
    // column or row than the one asked for.
    if (x >= display::kPositionLimit || y >= display::kPositionLimit) {
        MORVANE_REPORT_ERROR(
            "Requested pixel position (%u, %u) is beyond the read-back range, both coordinates "
            "must be below 256.",
            static_cast<unsigned>(x), static_cast<unsigned>(y));
        // For an out-of-range position nothing is sent to the pad.
        return MORVANE_CODE_ERROR;
    }
    if (!display::send_position(device, x, y)) {
        display::log_unable_to_get();
        return MORVANE_CODE_ERROR;
    }
    report::Buffer buffer;
    if (!report::read_buffer(device, morvane::layouts::pixel_values, buffer)) {
        display::log_unable_to_get();
        return MORVANE_CODE_ERROR;
    }
    display::decode_pixels(buffer, *pixel_values);
    return MORVANE_CODE_SUCCESS;
}

}  // extern "C"
